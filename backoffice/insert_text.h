// The text of a one-row insert, built at compile time from the list of its columns:
//   INSERT INTO table (c1, ..., cn) VALUES ($1, ..., $n)
// so that the statement names the columns in the order their values are bound, and no copy of
// the list can drift from it.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "backoffice/parameter.h"

namespace tarvelo {

// A statement's text held as a constant.
template <std::size_t Size>
struct StatementText {
  std::array<char, Size> chars{};
  constexpr const char* c_str() const { return chars.data(); }
};

namespace insert_text_detail {

constexpr std::size_t digits(std::size_t n) { return n < 10 ? 1 : 1 + digits(n / 10); }

// Writes the text into out when it is given; returns its length either way.
constexpr std::size_t write(std::string_view table, std::span<const Parameter> columns, char* out) {
  std::size_t at = 0;
  auto put = [&](std::string_view part) {
    for (const char c : part) {
      if (out != nullptr) out[at] = c;
      ++at;
    }
  };
  auto put_number = [&](std::size_t n) {
    char text[20]{};
    const std::size_t size = digits(n);
    for (std::size_t i = size; i-- > 0; n /= 10) text[i] = static_cast<char>('0' + n % 10);
    put(std::string_view(text, size));
  };
  put("INSERT INTO ");
  put(table);
  put(" (");
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) put(", ");
    put(columns[i].column);
  }
  put(") VALUES (");
  for (std::size_t i = 0; i < columns.size(); ++i) {
    put(i > 0 ? ", $" : "$");
    put_number(i + 1);
  }
  put(")");
  return at;
}

}  // namespace insert_text_detail

// The text for `table` and `columns`, both constants.
template <const std::string_view& table, const auto& columns>
inline constexpr auto kInsertText = [] {
  StatementText<insert_text_detail::write(table, columns, nullptr) + 1> text;
  insert_text_detail::write(table, columns, text.chars.data());
  return text;
}();

}  // namespace tarvelo
