// Decoding of MFD record lines. A line is UTF-8 text without its terminator; columns are counted
// in characters from 1, one character to a column. These functions are pure: they never fail,
// never check a value and never pad. A column range that passes the end of the line gives what
// there is of it, or the empty text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "mfd/records.h"

namespace tarvelo {

// The last column that the record type, decoding or a log line ever reads: characters past it
// are never looked at, so a reader need not keep them.
inline constexpr std::size_t kLastColumnRead = 266;
// The last column that the record type and the series read (the same for E14 and E15).
inline constexpr std::size_t kLastSeriesColumn = 23;

// The record type: the first three characters of the line.
std::string_view record_type(std::string_view line);

// The series of the ECF that issued the record (the same rule for E14 and E15).
std::string serie_ecf(std::string_view line);

// REQUIRES: the caller has seen record type "E14" (not checked here).
Cupom decodifica_cupom(std::string_view line);

// The quantity gets its decimal point from the line's own count of decimals in column 266 when
// that holds a digit 0 to 3 (none for 0), otherwise after its fourth character.
// REQUIRES: the caller has seen record type "E15" (not checked here).
ItemCupom decodifica_item(std::string_view line);

// The log line of a record, without a terminator.
std::string texto_log(const Cupom& cupom);
std::string texto_log(const ItemCupom& item);

}  // namespace tarvelo
