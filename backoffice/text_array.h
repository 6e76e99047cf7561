// A column of a batch's values as one text parameter: a PostgreSQL array literal of text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvelo {

// The elements one after another, each quoted, so that no text is read as NULL or split.
class TextArray {
 public:
  // Throws StatementRefused (22021) for a text holding a NUL byte, which no parameter can carry.
  void add(std::string_view text);
  // An element that is NULL.
  void add_null();
  // The literal, "{...}"; the object is left empty.
  std::string take();

 private:
  std::string literal_ = "{";
};

// One TextArray a column, filled a row at a time.
std::vector<std::string> take_all(std::vector<TextArray>& columns);

}  // namespace tarvelo
