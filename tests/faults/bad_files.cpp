#include "tests/faults/bad_files.h"

#include <random>

#include "sync/codepage.h"
#include "tests/faults/fault_support.h"
#include "tests/support/mfd_generator.h"
#include "tests/support/mfd_lines.h"

namespace tarvelo::testing {
namespace {

constexpr std::uint32_t kSeed = 5;

}  // namespace

std::string generated() { return generated_mfd(kSeed, kGeneratedLines); }

std::string first_coupon() {
  CouponFields fields;
  fields.coo = "999999";
  return e14_line(fields);
}

std::string random_bytes(std::size_t size) {
  // The standard fixes this generator's sequence, so the bytes are the same on every platform.
  std::mt19937 random(kSeed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

std::string with_nul_every(std::string bytes, std::size_t step) {
  // Line ends are spared to keep the line count; step must be above zero.
  for (std::size_t i = step; i < bytes.size(); i += step) {
    if (bytes[i] != '\r' && bytes[i] != '\n') bytes[i] = '\0';
  }
  return bytes;
}

std::string utf8_of(const std::string& cp1252) {
  return CodepageDecoder("WINDOWS-1252").to_utf8(cp1252);
}

std::string utf16le_of(const std::string& utf8) {
  std::string out = "\xFF\xFE";
  auto unit = [&](std::uint32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask keeps the lead byte's payload: for C3 A7 it is 1F, giving 3, then 3 << 6 | 27 (hex)
    // is E7, "ç".
    std::uint32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) code = code << 6 | (utf8[i + k] & 0x3F);
    if (code >= 0x10000) {
      // U+1D11E less 10000 is D11E, which gives the pair D834 DD1E.
      unit(0xD800 + ((code - 0x10000) >> 10));
      unit(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      unit(code);
    }
    i += length;
  }
  return out;
}

std::string replaced(std::string bytes, std::string_view from, std::string_view to) {
  // Goes on behind the inserted text, so a replacement is never searched again.
  for (std::size_t at = 0; (at = bytes.find(from, at)) != std::string::npos; at += to.size()) {
    bytes.replace(at, from.size(), to);
  }
  return bytes;
}

std::string cut_inside(const std::string& bytes, std::string_view type, int after,
                       std::size_t column) {
  std::size_t at = 0;
  for (int line = 0; line < after; ++line) at = bytes.find('\n', at) + 1;
  at = bytes.find("\n" + std::string(type), at) + 1;
  return bytes.substr(0, at + column);
}

}  // namespace tarvelo::testing
