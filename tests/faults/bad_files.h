// The bad input files that the run and the console are given: generated MFD files spoilt in
// the ways files reach an operator (cut short, re-encoded, line ends changed, NUL bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelo::testing {

inline constexpr std::int64_t kGeneratedLines = 2000;

// A generated MFD file of kGeneratedLines lines (CR LF, Windows-1252), the same every time.
std::string generated();
// A coupon line of a number the generator does not use, to stand first in a file.
std::string first_coupon();
std::string random_bytes(std::size_t size);
// Every step-th byte that is not part of a line end turned to NUL.
std::string with_nul_every(std::string bytes, std::size_t step);
std::string utf8_of(const std::string& cp1252);
// UTF-16 LE with its byte-order mark, of UTF-8 text.
std::string utf16le_of(const std::string& utf8);
std::string replaced(std::string bytes, std::string_view from, std::string_view to);
// The bytes up to column `column` of the first line of record type `type` after line `after`.
std::string cut_inside(const std::string& bytes, std::string_view type, int after,
                       std::size_t column);

}  // namespace tarvelo::testing
