// Text as Notepad saves it "Unicode" (UTF-16 LE) or "Unicode big endian", after its mark.
#pragma once

#include <string>

namespace tarvelo::testing {

inline std::string utf16_bytes(const std::u16string& text, bool little_endian) {
  std::string bytes;
  for (const char16_t unit : u"\uFEFF" + text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += little_endian ? low : high;
    bytes += little_endian ? high : low;
  }
  return bytes;
}

}  // namespace tarvelo::testing
