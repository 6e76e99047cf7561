#include "console/windows/utf16.h"

#include <windows.h>

#include <algorithm>

namespace tarvelo {
namespace {

constexpr wchar_t kReplacement = 0xFFFD;

}  // namespace

// Decoded here rather than by MultiByteToWideChar, whose handling of bytes that are no UTF-8
// differs between Windows versions and wine (some drop them, some take the next character with
// them): each longest run of bytes that begins a character and breaks off becomes one U+FFFD.
std::wstring utf16_of(std::string_view utf8) {
  std::wstring text;
  text.reserve(utf8.size());
  std::size_t at = 0;
  while (at < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    if (lead < 0x80) {
      text += static_cast<wchar_t>(lead);
      ++at;
      continue;
    }
    // The length a lead byte says, and the range of the byte after it that keeps the character
    // short of overlong forms, surrogates and code points beyond U+10FFFF.
    std::size_t length = 0;
    char32_t code = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      text += kReplacement;
      ++at;
      continue;
    }
    std::size_t taken = 1;
    for (; taken < length && at + taken < utf8.size(); ++taken) {
      const auto byte = static_cast<unsigned char>(utf8[at + taken]);
      if (byte < low || byte > high) break;
      code = (code << 6) | (byte & 0x3F);
      low = 0x80;
      high = 0xBF;
    }
    at += taken;
    if (taken < length) {
      text += kReplacement;
    } else if (code >= 0x10000) {
      code -= 0x10000;
      text += static_cast<wchar_t>(0xD800 + (code >> 10));
      text += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
    } else {
      text += static_cast<wchar_t>(code);
    }
  }
  return text;
}

std::string utf8_of(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int size = static_cast<int>(utf16.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, text.data(), length, nullptr, nullptr);
  return text;
}

}  // namespace tarvelo
