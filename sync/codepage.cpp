/*
 * Converts bytes to UTF-8 through a table of 256 entries, filled once by the constructor from the
 * system's answers. Conversion then only reads the table, copying whole runs of ASCII when the
 * code page leaves those bytes unchanged.
 */
#include "sync/codepage.h"

#include <cstring>

#include "mfd/byte_scan.h"
#include "sync/codepage_system.h"

namespace tarvelo {

namespace {

// The UTF-8 form of a code point below 256.
std::string utf8_of_byte(unsigned byte) {
  if (byte < 0x80) return std::string(1, static_cast<char>(byte));
  // Two bytes hold every value from 0x80 to 0xFF: 0xE9 gives 0xC3 0xA9.
  return {static_cast<char>(0xC0 | (byte >> 6)), static_cast<char>(0x80 | (byte & 0x3F))};
}

// Counts the bytes that do not continue a character (10xxxxxx), so 0xC3 0xA9 counts as one.
std::size_t count_code_points(std::string_view utf8) {
  std::size_t count = 0;
  for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace

std::runtime_error unknown_codepage(const std::string& codepage) {
  return std::runtime_error("Unknown code page \"" + codepage + "\"");
}

std::runtime_error not_single_byte(const std::string& codepage) {
  return std::runtime_error("Code page \"" + codepage +
                            "\" is not a single-byte code page: every byte must be one character");
}

CodepageDecoder::CodepageDecoder(const std::string& codepage) {
  const auto characters = codepage_characters(codepage);
  ascii_unchanged_ = true;
  for (unsigned byte = 0; byte < 256; ++byte) {
    const std::string utf8 = characters[byte].value_or(utf8_of_byte(byte));
    // An empty answer counts 0 and is refused too. The size check keeps the memcpy below within
    // the entry.
    if (count_code_points(utf8) != 1 || utf8.size() > sizeof table_[byte].bytes) {
      throw not_single_byte(codepage);
    }
    Utf8Character& entry = table_[byte];
    std::memcpy(entry.bytes, utf8.data(), utf8.size());
    entry.size = static_cast<unsigned char>(utf8.size());
    // One ASCII byte that converts to something else turns the run copying off for the whole code
    // page.
    if (byte < 0x80 && !(entry.size == 1 && entry.bytes[0] == static_cast<char>(byte))) {
      ascii_unchanged_ = false;
    }
  }
}

void CodepageDecoder::append_utf8(std::string_view bytes, std::string& out) const {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (ascii_unchanged_) {
      // Runs of ASCII go over as they are.
      const auto end = static_cast<std::size_t>(
          find_non_ascii(bytes.data() + i, bytes.data() + bytes.size()) - bytes.data());
      out.append(bytes.substr(i, end - i));
      i = end;
      if (i == bytes.size()) break;
    }
    const Utf8Character& entry = table_[static_cast<unsigned char>(bytes[i])];
    out.append(entry.bytes, entry.size);
    ++i;
  }
}

std::string CodepageDecoder::to_utf8(std::string_view bytes) const {
  std::string out;
  // A lower bound, since each byte gives at least one; characters beyond ASCII may make the string
  // grow.
  out.reserve(bytes.size());
  append_utf8(bytes, out);
  return out;
}

}  // namespace tarvelo
