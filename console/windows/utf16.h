// UTF-8 and UTF-16, the program's texts and Windows' wide ones. Bytes that are not UTF-8 become
// U+FFFD, as do lone surrogates the other way.
#pragma once

#include <string>
#include <string_view>

namespace tarvelo {

std::wstring utf16_of(std::string_view utf8);
std::string utf8_of(std::wstring_view utf16);

}  // namespace tarvelo
