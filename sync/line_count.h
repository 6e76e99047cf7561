// The line count of the input file, which sets the progress maximum: a byte-order mark of
// UTF-8, UTF-16 LE or UTF-16 BE selects that encoding; lines end at CR LF, LF or a lone CR; a
// final terminator starts no further line; a NUL character ends the text. Where these rules and
// the line pass's see a file differently, the bar ends short of its maximum or passes it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace tarvelo {

// Streams the file, so memory does not grow with its size. Hands every byte of the file to
// `watch`, when given, in order and to the file's end, also past a NUL that ends the count.
// Throws FileError when it cannot be opened or read, and what `watch` throws.
std::int64_t count_lines(const std::filesystem::path& path,
                         const std::function<void(std::string_view)>& watch = {});

}  // namespace tarvelo
