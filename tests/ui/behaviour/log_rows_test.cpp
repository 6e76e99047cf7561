// The Win32 memo's rows: where a line wraps, and what a selection of rows copies.
#include "ui/behaviour/log_rows.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace tarvelo {
namespace {

using Rows = std::vector<std::string>;

// Every character one unit wide, but 'W', three.
int advance(char32_t character) { return character == U'W' ? 3 : 1; }

// Reads the log back row by row through `row_text`, so a comparison checks the number of rows as
// well as what each one holds.
Rows rows_of(const LogRows& log) {
  Rows rows;
  for (std::size_t row = 0; row < log.rows(); ++row) rows.push_back(log.row_text(row));
  return rows;
}

// `width` is in the units of `advance`, and `rows` holds the blanks that stay at a row's end.
struct WrapCase {
  const char* what;
  std::string line;
  int width;
  Rows rows;
};

// A row breaks after a blank. With "ab cd ef" at width 5, "ab cd" fills the row and the blank
// after it would be a sixth unit, yet it stays there: "ab cd ", then "ef". Only a word wider than
// a whole row is cut, and a row takes at least one character, or "WWa" at width 2 would never get
// past its first 'W'.
TEST(LogRows, LinesWrapAsAnEditBoxWrapsThem) {
  const std::vector<WrapCase> cases = {
      {"fits", "abc", 5, {"abc"}},
      {"fills the row", "abcde", 5, {"abcde"}},
      {"empty line", "", 5, {""}},
      {"after the last blank that fits", "ab cd ef", 6, {"ab cd ", "ef"}},
      {"a blank at the edge stays on its row", "ab cd ef", 5, {"ab cd ", "ef"}},
      {"the word moves on whole", "ab cdefg", 5, {"ab ", "cdefg"}},
      {"a word wider than a row is cut", "abcdefgh", 3, {"abc", "def", "gh"}},
      {"a moved word cut again", "ab cdefg", 4, {"ab ", "cdef", "g"}},
      {"a row of one character wider than the row", "WWa", 2, {"W", "W", "a"}},
      {"characters of their own width", "aW bW", 5, {"aW ", "bW"}},
      {"characters, not bytes", "ção ab", 4, {"ção ", "ab"}},
      {"a byte that begins no character",
       "a\xff"
       "bc",
       2,
       {"a\xff", "bc"}},
      {"a character cut short at the end", "ab\xc3", 2, {"ab", "\xc3"}},
  };
  for (const WrapCase& c : cases) {
    LogRows log(c.width, advance);
    log.append(c.line);
    EXPECT_EQ(rows_of(log), c.rows) << c.what;
  }
}

// An empty line still takes a row of its own, and after `clear` the rows count from zero again.
TEST(LogRows, AppendedLinesFollowTheRowsBefore) {
  LogRows log(5, advance);
  log.append("ab cd ef");
  log.append("");
  log.append("xyz");
  EXPECT_EQ(rows_of(log), (Rows{"ab cd ", "ef", "", "xyz"}));
  log.clear();
  EXPECT_EQ(log.rows(), std::size_t{0});
  log.append("uvw");
  EXPECT_EQ(rows_of(log), Rows{"uvw"});
}

struct CopyCase {
  const char* what;
  std::vector<std::size_t> rows;
  std::string text;
};

// The separator goes between rows of different lines only. Rows 0 and 1 are both of "ab cd ef" and
// join without one, while rows 0, 2 and 4 belong to three lines and get two. None follows the last
// row.
TEST(LogRows, SelectedRowsCopyAsTheMemoShowsThem) {
  LogRows log(5, advance);
  for (const char* line : {"ab cd ef", "xyz", "gh ij kl"}) log.append(line);
  ASSERT_EQ(rows_of(log), (Rows{"ab cd ", "ef", "xyz", "gh ij ", "kl"}));
  const std::vector<CopyCase> cases = {
      {"nothing", {}, ""},
      {"every row", {0, 1, 2, 3, 4}, "ab cd ef\r\nxyz\r\ngh ij kl"},
      {"one row of a line", {0}, "ab cd "},
      {"the end of a line and the next", {1, 2}, "ef\r\nxyz"},
      {"rows of one line, not next to each other", {0, 2, 4}, "ab cd \r\nxyz\r\nkl"},
      {"the end of a line and the start of the next", {2, 3}, "xyz\r\ngh ij "},
  };
  for (const CopyCase& c : cases) EXPECT_EQ(log.text_of(c.rows, "\r\n"), c.text) << c.what;
}

// Whatever the lines and the width, copying every row gives the lines back as they were.
TEST(LogRows, EveryLineComesBackWhole) {
  // The fixed seed gives the same lines in each run, so a failure can be repeated.
  std::mt19937 random(8);
  // Three of the eight characters drawn are blanks, which gives many places to wrap.
  const std::string letters = "ab W  \xc3\xa7\xc3\xa3";  // with ç and ã
  // Widths 1 and 2 are less than the three units of a 'W'.
  for (int width : {1, 2, 3, 7, 40}) {
    LogRows log(width, advance);
    std::string expected;
    for (int line = 0; line < 200; ++line) {
      std::string text;
      // From 0 to 59 characters, so empty lines are tried too.
      const int length = static_cast<int>(random() % 60);
      for (int i = 0; i < length; ++i) {
        const std::size_t at = random() % 8;
        // ç and ã are two bytes each, at 6 and 8 of the letters.
        text += at < 6 ? letters.substr(at, 1) : letters.substr(6 + 2 * (at - 6), 2);
      }
      log.append(text);
      expected += (line > 0 ? "\n" : "") + text;
    }
    std::vector<std::size_t> every(log.rows());
    for (std::size_t row = 0; row < every.size(); ++row) every[row] = row;
    EXPECT_EQ(log.text_of(every, "\n"), expected) << "width " << width;
  }
}

}  // namespace
}  // namespace tarvelo
