// The text of a log memo that the system's list shows a row at a time: its lines (UTF-8), and
// the rows they wrap into at a width, as a multi-line edit box wraps them (after the last blank
// that fits, a word wider than the row where it stops fitting). Owns the text; beyond it, each
// row costs a few bytes, and appending a line costs the same however many it holds.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace tarvelo {

class LogRows {
 public:
  // The width of a character in the memo's font, in the unit of `width`.
  using Advance = std::function<int(char32_t)>;

  // REQUIRES: width > 0.
  LogRows(int width, Advance advance);

  // Appends `line`, and the rows it wraps into: at least one, an empty one for an empty line.
  void append(std::string_view line);
  void clear();

  std::size_t rows() const { return rows_.size(); }
  // REQUIRES: row < rows().
  std::string row_text(std::size_t row) const;
  // The text of `rows` (ascending) as a memo gives its selection: rows of one line that follow
  // each other joined as they were, every other pair apart by `line_break`.
  std::string text_of(std::span<const std::size_t> rows, std::string_view line_break) const;

 private:
  struct Row {
    std::size_t begin;  // in text_
    std::size_t end;
    bool continues;  // the line of the row before goes on here
  };

  int width_;
  Advance advance_;
  // Chunked, so that growing never moves what is there.
  std::deque<char> text_;
  std::deque<Row> rows_;
};

}  // namespace tarvelo
