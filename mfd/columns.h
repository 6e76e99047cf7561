// A line seen as columns of characters, numbered from 1. The text is UTF-8; a byte that does
// not start a well-formed UTF-8 sequence counts as one character, so any bytes can be viewed.
// Does not own the text, which must outlive the view. All-ASCII text is handled by offsets;
// other text is walked, from the end of the last range taken when the next one lies beyond it
// (so a view is not for two threads at once).
#pragma once

#include <cstddef>
#include <string_view>

namespace tarvelo {

class Columns {
 public:
  explicit Columns(std::string_view text);

  std::string_view text() const { return text_; }

  // The characters of columns first to first + count - 1 as far as the text reaches: fewer
  // when it ends inside that range, the empty text when it ends before column first.
  // REQUIRES: first >= 1.
  std::string_view take(std::size_t first, std::size_t count) const;

  // The same range as a view of its own, its columns numbered from 1 again.
  Columns sub(std::size_t first, std::size_t count) const;

 private:
  // Where a column begins: its byte offset, the text's size for a column past its end.
  struct Position {
    std::size_t column;
    std::size_t offset;
  };

  Columns(std::string_view text, bool ascii) : text_(text), ascii_(ascii) {}

  Position walk(Position from, std::size_t column) const;

  std::string_view text_;
  bool ascii_;
  mutable Position last_{1, 0};  // end of the last range taken from non-ASCII text
};

// Number of bytes of the character that starts at byte pos of text: the length of a
// well-formed UTF-8 sequence, or 1 for any other byte. REQUIRES: pos < text.size().
std::size_t character_length(std::string_view text, std::size_t pos);

}  // namespace tarvelo
