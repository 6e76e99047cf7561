// The table of each language the console speaks, for console/texts.cpp alone.
#pragma once

#include <span>

#include "console/texts.h"

namespace tarvelo {

std::span<const TextEntry> english_texts();
std::span<const TextEntry> portuguese_texts();

}  // namespace tarvelo
