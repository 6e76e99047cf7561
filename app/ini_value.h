// The text of one value of an INI file, as written after its '=': blanks around it dropped, a
// part between double quotes taken as it stands (';', ',' and blanks included), backslash
// escapes (\t, \n, \", \\, \xhh, octal; any other escaped character is dropped), ';' outside
// quotes beginning a comment, commas outside quotes separating parts that come back joined by
// ',' without the blanks around them, "@@" at the start standing for "@" and @ByteArray(...)
// for what it holds. These are the rules the program has always read its settings file by.
#pragma once

#include <string>
#include <string_view>

namespace tarvelo {

std::string ini_value(std::string_view written);

}  // namespace tarvelo
