/*
 * Checks count_lines() on files written to a temporary folder: what ends a line, what ends the
 * text, and how a UTF-16 byte-order mark makes the count go by 16-bit units. utf16le() and
 * utf16be() turn UTF-16 text into such files, and one table pairs raw bytes with the expected
 * number of lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync/line_count.h"
#include "tests/support/test_server.h"

namespace tarvelo {
namespace {

using testing::TempDir;

std::string utf16le(std::u16string_view text) {
  std::string bytes = "\xff\xfe";
  for (char16_t unit : text) {
    // Low byte first: U+0A41 becomes 41 0A, so a count that went by bytes would take its 0A for a
    // line feed.
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

std::string utf16be(std::u16string_view text) {
  std::string bytes = "\xfe\xff";
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit >> 8));
    bytes.push_back(static_cast<char>(unit & 0xFF));
  }
  return bytes;
}

struct CountCase {
  std::string name;
  std::string bytes;
  std::int64_t expected;
};

// CR LF ends one line, and so does a CR or LF alone: "a\r\r\nb" is CR, then CR LF, then the text
// b, 3 lines. LineReader drops a lone CR instead, so "a\rb" counts 2 here but reads there as one
// line.
TEST(CountLines, TerminatorsMarksAndNul) {
  using namespace std::string_literals;
  // Places CR at the end of a block and LF at the start of the next. After kBlock - 1 letters CR
  // is byte 65535; in UTF-16 the 2-byte mark and 32766 letters fill 65534 bytes, leaving two for
  // CR.
  constexpr std::size_t kBlock = 64 * 1024;
  std::u16string many;
  for (int i = 0; i < 100000; ++i) many += u"E15 ção\r\n";
  std::string many_bytes;
  for (int i = 0; i < 100000; ++i) many_bytes += "E15 \xe7\xe3o\r\n";

  const std::vector<CountCase> cases = {
      {"empty file", "", 0},
      {"no terminator", "E14", 1},
      {"LF", "a\nb\n", 2},
      {"text after the last LF", "a\nb", 2},
      {"CR LF", "a\r\nb\r\n", 2},
      {"lone CR", "a\rb", 2},
      {"CR at the end", "a\r", 1},
      {"only LF", "\n", 1},
      {"empty lines", "\r\n\r\n\n", 3},
      {"LF CR", "a\n\rb", 3},
      {"CR CR LF", "a\r\r\nb", 3},
      {"NUL ends the text", "a\nb\0c\nd\n"s, 2},
      {"NUL first", "\0a\n"s, 0},
      {"NUL after a terminator", "a\n\0b\n"s, 1},
      {"Ctrl-Z is a character", "a\x1a\nb\n\x1a", 3},
      {"UTF-8 mark", "\357\273\277a\r\nb", 2},
      {"UTF-8 mark alone", "\xef\xbb\xbf", 0},
      {"UTF-16 LE", utf16le(u"a\r\nb\nc\rd"), 4},
      {"UTF-16 LE mark alone", "\xff\xfe", 0},
      {"UTF-16 LE, bytes like LF and CR inside units", utf16le(u"\u0a41\u0d0d\u000a\u0041"), 2},
      {"UTF-16 LE NUL", utf16le(u"a\nb"s + u'\0' + u"c\n"), 2},
      {"UTF-16 LE zero bytes are no NUL", utf16le(u"a\n\u0100\n"), 2},
      {"UTF-16 LE odd last byte", utf16le(u"a\nb") + "\n", 2},
      {"UTF-16 BE", utf16be(u"a\r\nb\nc\rd\n"), 4},
      {"UTF-16 BE, bytes like LF inside units", utf16be(u"\u0a0a\u0d0d"), 1},
      {"UTF-16 BE NUL", utf16be(u"a\n"s + u'\0' + u"b\n"), 1},
      {"UTF-16 across blocks", utf16le(many), 100000},
      {"single-byte across blocks", many_bytes, 100000},
      {"CR LF across blocks", std::string(kBlock - 1, 'x') + "\r\ny", 2},
      {"UTF-16 CR LF across blocks", utf16le(std::u16string(kBlock / 2 - 2, u'x') + u"\r\ny"), 2},
  };
  const TempDir dir;
  for (const CountCase& c : cases) {
    EXPECT_EQ(count_lines(dir.write("MFD.txt", c.bytes)), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tarvelo
