// The text of one value of the settings file, as written after its '=' on its line, without the
// blanks around it. A value between double quotes, the whole of it, is what stands between them,
// where \" is a quote and \\ a backslash; blanks and a comment may follow the closing quote. Any
// other value is taken as written up to its comment, since Windows' paths and typed passwords
// hold backslashes and quotes of their own: there a backslash and a quote are characters like any
// other. A comment begins with a ';' at the value's start or after a blank.
#pragma once

#include <string>
#include <string_view>

namespace tarvelo {

std::string ini_value(std::string_view written);

}  // namespace tarvelo
