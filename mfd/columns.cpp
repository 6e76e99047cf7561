/*
 * Cuts ranges of character columns out of UTF-8 text. All-ASCII text is sliced directly, since
 * column and byte offset differ by one; other text is walked from a remembered position. For such
 * text take() moves that position although it is const, and sub() does so through take().
 */
#include "mfd/columns.h"

#include <algorithm>

#include "mfd/byte_scan.h"

namespace tarvelo {

namespace {

bool is_ascii(std::string_view text) {
  return find_non_ascii(text.data(), text.data() + text.size()) == text.data() + text.size();
}

}  // namespace

std::size_t character_length(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned lead = byte(0);
  if (lead < 0x80) return 1;
  // Ranges of the second byte that keep a sequence well formed (no overlong forms, no
  // surrogates, nothing above U+10FFFF).
  std::size_t length = 0;
  unsigned low = 0x80;
  unsigned high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 1;
  }
  if (text.size() - pos < length) return 1;
  // E0 80 80 fails here: each of its bytes then counts as a column of its own, three in all.
  if (byte(1) < low || byte(1) > high) return 1;
  for (std::size_t i = 2; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 1;
  }
  return length;
}

Columns::Columns(std::string_view text) : text_(text), ascii_(is_ascii(text)) {}

// Only goes forward: a start past column is returned unchanged. In "aéb", column 3 is reached by a
// run of one byte and a character of two, giving offset 3.
Columns::Position Columns::walk(Position from, std::size_t column) const {
  const char* const data = text_.data();
  while (from.column < column && from.offset < text_.size()) {
    // ASCII bytes are one column each, so a run of them is stepped over at once.
    const std::size_t wanted = std::min(column - from.column, text_.size() - from.offset);
    const std::size_t run = static_cast<std::size_t>(
        find_non_ascii(data + from.offset, data + from.offset + wanted) - (data + from.offset));
    from.offset += run;
    from.column += run;
    // Column reached or text used up; character_length needs a byte to look at.
    if (run == wanted) break;
    from.offset += character_length(text_, from.offset);
    ++from.column;
  }
  return from;
}

std::string_view Columns::take(std::size_t first, std::size_t count) const {
  if (first == 0) return {};
  if (ascii_) {
    if (first - 1 >= text_.size()) return {};
    return text_.substr(first - 1, count);
  }
  const Position begin = walk(last_.column <= first ? last_ : Position{1, 0}, first);
  // A count such as npos would wrap the sum, so it is capped.
  const std::size_t past = count > SIZE_MAX - first ? SIZE_MAX : first + count;
  last_ = walk(begin, past);
  return text_.substr(begin.offset, last_.offset - begin.offset);
}

Columns Columns::sub(std::size_t first, std::size_t count) const {
  // Passing ascii_ on saves a second scan; a piece of non-ASCII text is walked even if it is ASCII
  // itself.
  return Columns(take(first, count), ascii_);
}

}  // namespace tarvelo
