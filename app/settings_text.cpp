#include "app/settings_text.h"

#include <algorithm>
#include <cstdint>

#include "app/ansi_text.h"

namespace tarvelo {
namespace {

// Whether every byte of the line belongs to UTF-8 text.
bool is_utf8(std::string_view line) {
  for (std::size_t i = 0; i < line.size();) {
    const auto byte = static_cast<unsigned char>(line[i]);
    const std::size_t length = byte < 0x80           ? 1
                               : (byte >> 5) == 0x6  ? 2
                               : (byte >> 4) == 0xE  ? 3
                               : (byte >> 3) == 0x1E ? 4
                                                     : 0;
    if (length == 0 || i + length > line.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(line[i + k]) & 0xC0) != 0x80) return false;
    }
    // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8 either.
    const auto second = static_cast<unsigned char>(length > 1 ? line[i + 1] : 0);
    if ((length == 2 && byte < 0xC2) || (length == 3 && byte == 0xE0 && second < 0xA0) ||
        (length == 3 && byte == 0xED && second >= 0xA0) ||
        (length == 4 && byte == 0xF0 && second < 0x90) ||
        (length == 4 && (byte > 0xF4 || (byte == 0xF4 && second >= 0x90)))) {
      return false;
    }
    i += length;
  }
  return true;
}

// Turns each line of text that is not UTF-8 into UTF-8 as the system reads such a line
// (app/ansi_text.h). Returns the number of the first line that stays as written, 0 for none.
std::size_t make_utf8(std::string& text) {
  std::string made;
  made.reserve(text.size());
  std::size_t first_kept = 0;
  std::size_t number = 0;
  for (std::size_t begin = 0; begin < text.size();) {
    const std::size_t end = std::min(text.find('\n', begin), text.size());
    const std::string_view line(text.data() + begin, end - begin);
    ++number;
    if (is_utf8(line)) {
      made += line;
    } else if (const std::optional<std::string> read = ansi_line_as_utf8(line)) {
      made += *read;
    } else {
      made += line;
      if (first_kept == 0) first_kept = number;
    }
    if (end < text.size()) made += '\n';
    begin = end + 1;
  }
  text = std::move(made);
  return first_kept;
}

void append_utf8(std::uint32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The UTF-8 of UTF-16 bytes in the given byte order; nullopt when they are no UTF-16 text.
std::optional<std::string> utf8_of_utf16(std::string_view bytes, bool little_endian) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  const auto unit = [&](std::size_t i) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<std::uint32_t>(little_endian ? first | second << 8 : first << 8 | second);
  };
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    std::uint32_t code = unit(i);
    if (code >= 0xDC00 && code <= 0xDFFF) return std::nullopt;
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (i + 2 >= bytes.size()) return std::nullopt;
      const std::uint32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    append_utf8(code, text);
  }
  return text;
}

}  // namespace

std::optional<SettingsText> settings_text(std::string_view bytes) {
  SettingsText text;
  if (bytes.starts_with("\xff\xfe") || bytes.starts_with("\xfe\xff")) {
    text.form = bytes[0] == '\xff' ? TextForm::kUtf16Le : TextForm::kUtf16Be;
    std::optional<std::string> utf8 =
        utf8_of_utf16(bytes.substr(2), text.form == TextForm::kUtf16Le);
    if (!utf8) return std::nullopt;
    text.utf8 = std::move(*utf8);
  } else {
    if (bytes.starts_with(kUtf8Mark)) {
      text.form = TextForm::kUtf8Marked;
      bytes.remove_prefix(kUtf8Mark.size());
    }
    text.utf8 = bytes;
    text.kept_line = make_utf8(text.utf8);
  }
  // UTF-16 without its mark, or no text at all.
  if (text.utf8.find('\0') != std::string::npos) return std::nullopt;
  return text;
}

std::string utf16_bytes(std::string_view utf8, TextForm form) {
  const bool little_endian = form == TextForm::kUtf16Le;
  std::string bytes;
  const auto put = [&](std::uint32_t unit) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += little_endian ? low : high;
    bytes += little_endian ? high : low;
  };
  put(0xFEFF);
  for (std::size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    std::uint32_t code = length == 1 ? byte : byte & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += length;
    if (code < 0x10000) {
      put(code);
    } else {
      put(0xD800 + ((code - 0x10000) >> 10));
      put(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  }
  return bytes;
}

}  // namespace tarvelo
