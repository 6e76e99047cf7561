// UTF-8, the texts of the window's behaviour, to and from UTF-16, those of the Win32 API.
#pragma once

#include <string>
#include <string_view>

namespace tarvelo::win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(const std::wstring& utf16);

}  // namespace tarvelo::win32
