#include "ui/behaviour/log_rows.h"

#include <utility>

namespace tarvelo {
namespace {

struct Character {
  char32_t code;
  std::size_t length;  // its bytes
};

// The character at `at` of UTF-8 `text`; a byte that begins none stands for itself as U+FFFD.
Character character_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(at);
  if (first < 0x80) return {first, 1};
  const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 0;
  if (length == 0 || first > 0xF4 || at + length > text.size()) return {U'\uFFFD', 1};
  char32_t code = first & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {U'\uFFFD', 1};
    code = code << 6 | (byte(at + i) & 0x3F);
  }
  return {code, length};
}

}  // namespace

LogRows::LogRows(int width, Advance advance) : width_(width), advance_(std::move(advance)) {}

void LogRows::append(std::string_view line) {
  const std::size_t base = text_.size();
  text_.insert(text_.end(), line.begin(), line.end());
  std::size_t row_begin = 0;
  // Where the row may end after its last blank so far; 0: no blank yet.
  std::size_t after_blank = 0;
  int used = 0;
  const auto end_row = [&](std::size_t end) {
    rows_.push_back({base + row_begin, base + end, row_begin > 0});
    row_begin = end;
    after_blank = 0;
    used = 0;
  };
  for (std::size_t at = 0; at < line.size();) {
    const Character c = character_at(line, at);
    const int width = advance_(c.code);
    const bool blank = c.code == U' ';
    if (used + width > width_ && at > row_begin) {
      if (blank) {
        // A blank at the edge stays at the end of its row, unseen, as an edit box leaves it.
        end_row(at + c.length);
        at = row_begin;
        continue;
      }
      // The word goes on the next row; when the row holds no blank, it is cut here.
      end_row(after_blank > row_begin ? after_blank : at);
      at = row_begin;
      continue;
    }
    used += width;
    at += c.length;
    if (blank) after_blank = at;
  }
  if (row_begin < line.size() || row_begin == 0) end_row(line.size());
}

void LogRows::clear() {
  text_.clear();
  rows_.clear();
}

std::string LogRows::row_text(std::size_t row) const {
  const Row& shown = rows_[row];
  return std::string(text_.begin() + static_cast<std::ptrdiff_t>(shown.begin),
                     text_.begin() + static_cast<std::ptrdiff_t>(shown.end));
}

std::string LogRows::text_of(std::span<const std::size_t> rows, std::string_view line_break) const {
  std::string text;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const bool same_line = i > 0 && rows[i] == rows[i - 1] + 1 && rows_[rows[i]].continues;
    if (i > 0 && !same_line) text += line_break;
    const Row& row = rows_[rows[i]];
    text.append(text_.begin() + static_cast<std::ptrdiff_t>(row.begin),
                text_.begin() + static_cast<std::ptrdiff_t>(row.end));
  }
  return text;
}

}  // namespace tarvelo
