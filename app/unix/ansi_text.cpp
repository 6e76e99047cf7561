#include "app/ansi_text.h"

namespace tarvelo {

// Linux has no ANSI code page: a settings file is UTF-8 text there.
std::optional<std::string> ansi_line_as_utf8(std::string_view) { return std::nullopt; }

}  // namespace tarvelo
