// Counts the lines of arbitrary bytes and holds the count against the counting rules: a
// byte-order mark of UTF-8, UTF-16 LE or UTF-16 BE selects that encoding (otherwise one byte is
// one character), lines end at CR LF, LF or a lone CR, a final terminator starts no further
// line and a NUL character ends the text. Where decoding leaves room for choice (malformed
// UTF-8, an odd byte after UTF-16), the count may only be off by the one unfinished line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "sync/line_count.h"
#include "tests/fuzz/fuzz_file.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool starts_with(std::string_view bytes, std::string_view mark) {
  return bytes.substr(0, mark.size()) == mark;
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code = lead & 0x07;
    } else {
      return false;
    }
    if (i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

std::int64_t count_units(const std::vector<std::uint32_t>& units) {
  std::int64_t lines = 0;
  bool open = false;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const std::uint32_t unit = units[i];
    if (unit == 0) break;
    if (unit == '\r' || unit == '\n') {
      if (unit == '\r' && i + 1 < units.size() && units[i + 1] == '\n') ++i;
      ++lines;
      open = false;
    } else {
      open = true;
    }
  }
  return lines + (open ? 1 : 0);
}

struct Expected {
  std::int64_t lines = 0;
  bool exact = true;  // otherwise lines or lines + 1
};

Expected expected_count(std::string_view bytes) {
  std::vector<std::uint32_t> units;
  Expected expected;
  const bool le = starts_with(bytes, "\xFF\xFE");
  if (le || starts_with(bytes, "\xFE\xFF")) {
    const std::string_view text = bytes.substr(2);
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
      const auto first = static_cast<unsigned char>(text[i]);
      const auto second = static_cast<unsigned char>(text[i + 1]);
      units.push_back(le ? first | (second << 8) : (first << 8) | second);
    }
    expected.exact = text.size() % 2 == 0;
  } else {
    const bool utf8 = starts_with(bytes, "\xEF\xBB\xBF");
    const std::string_view text = utf8 ? bytes.substr(3) : bytes;
    for (const char byte : text) units.push_back(static_cast<unsigned char>(byte));
    expected.exact = !utf8 || valid_utf8(text);
  }
  expected.lines = count_units(units);
  return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tarvelo::fuzzing::FuzzFile file;
  const std::int64_t lines = tarvelo::count_lines(file.write(data, size));
  const Expected expected =
      expected_count(std::string_view(reinterpret_cast<const char*>(data), size));
  if (expected.exact) {
    require(lines == expected.lines);
  } else {
    require(lines >= 0 && lines <= expected.lines + 1);
  }
  return 0;
}
