/*
 * Builds a PostgreSQL array literal in a string that starts as its opening brace, so a length
 * above 1 means a comma is due.
 */
#include "backoffice/text_array.h"

#include "backoffice/database_error.h"

namespace tarvelo {

void TextArray::add(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) {
    throw StatementRefused("a value holds a NUL byte", kCharacterNotInRepertoire);
  }
  if (literal_.size() > 1) literal_ += ',';
  literal_ += '"';
  for (const char c : text) {
    // A quote or backslash inside the quotes needs a backslash: a"b becomes "a\"b".
    if (c == '"' || c == '\\') literal_ += '\\';
    literal_ += c;
  }
  literal_ += '"';
}

void TextArray::add_null() {
  if (literal_.size() > 1) literal_ += ',';
  literal_ += "NULL";
}

std::string TextArray::take() {
  literal_ += '}';
  std::string literal;
  literal.swap(literal_);
  // The brace goes back so that the next element starts a fresh literal.
  literal_.push_back('{');
  return literal;
}

std::vector<std::string> take_all(std::vector<TextArray>& columns) {
  std::vector<std::string> literals;
  literals.reserve(columns.size());
  for (TextArray& column : columns) literals.push_back(column.take());
  return literals;
}

}  // namespace tarvelo
