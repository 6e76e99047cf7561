// Finding the few bytes that matter in long runs of ordinary text, eight bytes at a time. The
// file's lines are mostly ASCII letters and digits; terminators, control bytes and letters
// outside ASCII are rare, so the word test nearly always lets eight bytes go at once.
#pragma once

#include <cstdint>
#include <cstring>

namespace tarvelo {

// The first byte of [begin, end) that is 0x80 or above, or end.
inline const char* find_non_ascii(const char* begin, const char* end) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  const char* p = begin;
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if ((word & kHighBits) != 0) break;
  }
  while (p < end && static_cast<unsigned char>(*p) < 0x80) ++p;
  return p;
}

// The first byte of [begin, end) whose value is below limit, or end. REQUIRES: limit <= 0x80.
inline const char* find_byte_below(const char* begin, const char* end, unsigned char limit) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  const std::uint64_t limits = kOnes * limit;
  const char* p = begin;
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    // Nonzero exactly when some byte is below limit; a borrow only marks bytes after that one.
    if (((word - limits) & ~word & kHighBits) != 0) break;
  }
  while (p < end && static_cast<unsigned char>(*p) >= limit) ++p;
  return p;
}

}  // namespace tarvelo
