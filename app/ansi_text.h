// A line of the settings file whose bytes are not UTF-8, as the system reads such a line: on
// Windows in the ANSI code page, as Notepad saves a file "as ANSI" (app/windows/); elsewhere not
// at all (app/unix/), so that its bytes stay as written, with a warning.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvelo {

// The UTF-8 of `line` read in the system's ANSI code page; nullopt where the system has none or
// the line is no text of it.
std::optional<std::string> ansi_line_as_utf8(std::string_view line);

}  // namespace tarvelo
