// GoogleTest shows a settings warning of a failed comparison in the console's words.
#pragma once

#include <ostream>

#include "app/settings_warning.h"

namespace tarvelo {

inline void PrintTo(const SettingsWarning& warning, std::ostream* out) {
  *out << console_text(warning);
}

}  // namespace tarvelo
