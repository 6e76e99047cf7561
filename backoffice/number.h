// Numbers as the back office receives them: texts typed by the operator, read from the MFD file
// or from the database. PostgreSQL's own numeric input accepts far more (a plus sign, exponents,
// NaN, Infinity), so the form is checked here before a value is bound.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvelo {

// The canonical decimal text of `text` when it spells a number: blanks (codes up to 32) around
// it, an optional minus sign, digits, optionally a point followed by digits. Leading zeros go,
// the decimals stay as written, and a zero loses its sign ("-00.50" -> "-0.50", "-0" -> "0").
// nullopt for every other text, the empty one included.
std::optional<std::string> canonical_number(std::string_view text);

// canonical_number(text), or a StatementRefused (22P02) naming the value and the column it was
// meant for.
std::string number_parameter(std::string_view text, std::string_view column);

// The whole number that the canonical number `canonical` spells ("7.00" -> "7", "-7.0" -> "-7",
// "12" -> "12"); nullopt when its fraction is not zero.
std::optional<std::string_view> whole_number(std::string_view canonical);

// whole_number(canonical), or a StatementRefused (22P02) naming the value and the whole-number
// column it was meant for: rounding a code would store another one.
std::string whole_number_parameter(std::string_view canonical, std::string_view column);

// text itself, or a StatementRefused (22021) naming the value and the column when it holds a NUL
// byte: a text parameter ends at its first NUL, so what went to the server would be only its
// start.
const std::string& text_parameter(const std::string& text, std::string_view column);

}  // namespace tarvelo
