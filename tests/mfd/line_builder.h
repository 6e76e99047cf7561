// Builds record lines for tests: texts placed at columns on a line of blanks, one UTF-8
// character to a column.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::testing {

class LineBuilder {
 public:
  explicit LineBuilder(std::string_view start = {}) { at(1, start); }

  // Places text from column first on, widening the line with blanks where needed.
  LineBuilder& at(std::size_t first, std::string_view text) {
    std::size_t column = first - 1;
    for (std::size_t i = 0; i < text.size(); ++column) {
      std::size_t length = 1;
      while (i + length < text.size() &&
             (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) {
        ++length;
      }
      if (columns_.size() <= column) columns_.resize(column + 1, " ");
      columns_[column] = std::string(text.substr(i, length));
      i += length;
    }
    return *this;
  }

  // Cuts the line or pads it with blanks to exactly n columns.
  LineBuilder& width(std::size_t n) {
    columns_.resize(n, " ");
    return *this;
  }

  std::string str() const {
    std::string line;
    for (const std::string& character : columns_) line += character;
    return line;
  }

 private:
  std::vector<std::string> columns_;
};

}  // namespace tarvelo::testing
