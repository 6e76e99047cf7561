/*
 * Checks LineReader, which hands out a file line by line as UTF-8, and the errors it shares with
 * count_lines(). Files are written to a temporary folder as raw bytes and read back by calling
 * next() until it returns false. The tables cover line ends, Ctrl-Z, block edges, the bound on
 * kept characters and the code page. The watch test compares the bytes passed to a callback with
 * the file, and the error tests compare exact messages for files that cannot be opened or read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync/file_error.h"
#include "sync/input_file.h"
#include "sync/line_count.h"
#include "sync/line_reader.h"
#include "tests/support/test_server.h"
#include "tests/sync/platform_cases.h"

namespace tarvelo {
namespace {

using testing::access_denied;
using testing::ErrorCase;
using testing::missing_file_words;
using testing::SystemFailure;
using testing::TempDir;

constexpr std::size_t kBlock = 64 * 1024;  // the reader's block, to put bytes on its edges

// The default decoder is a temporary that lives until the caller's full expression ends, so it
// outlasts the reader that uses it here.
std::vector<std::string> read_all(const std::filesystem::path& path,
                                  const CodepageDecoder& decoder = CodepageDecoder()) {
  LineReader reader(path, decoder);
  std::vector<std::string> lines;
  // Starts non-empty so that the check after the loop proves next() clears the line when it
  // returns false, even for an empty file. One more call must return false again.
  std::string line = "left over";
  while (reader.next(line)) lines.push_back(line);
  EXPECT_EQ(line, "");
  EXPECT_FALSE(reader.next(line));
  return lines;
}

struct LinesCase {
  std::string name;
  std::string bytes;
  std::vector<std::string> expected;
};

// LF ends a line and CRs are dropped wherever they stand. Ctrl-Z at a line's start ends the file;
// inside a line it discards the rest up to the next LF, and reading goes on after it. So
// "a\032\032\n\032b" gives "a", skips the second Ctrl-Z with the rest of that line, and stops at
// the third.
TEST(LineReader, TerminatorsCtrlZAndCodePage) {
  // One byte short of a block, so the next byte is the block's last: in "\r\ny" CR ends the first
  // block and LF opens the second.
  const std::string x_block(kBlock - 1, 'x');
  std::string big;  // several megabytes in one line, ç and all
  // 15 bytes a round make 4,500,000 bytes without a terminator. The UTF-8 copy below needs the
  // same number of rounds, at 17 bytes each.
  for (int i = 0; i < 300000; ++i) big += "E15 \xe7\xe3o 0123456";
  // A UTF-16 mark and "E1" in UTF-16 LE; the NUL bytes are characters of the line.
  const std::string utf16("\377\376E\0001\000", 6);
  // An octal escape takes at most three digits, so \0001 is a NUL and then the digit 1. The length
  // is 8 because ÿ and þ take two bytes each in UTF-8; without it the string would stop at the
  // first NUL.
  const std::string utf16_as_cp1252("ÿþE\0001\000", 8);
  std::string big_utf8;
  for (int i = 0; i < 300000; ++i) big_utf8 += "E15 ção 0123456";

  const std::vector<LinesCase> cases = {
      {"empty file", "", {}},
      {"LF", "a\nb\n", {"a", "b"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"no final terminator", "a\nb", {"a", "b"}},
      {"no terminator at all", "E14", {"E14"}},
      {"empty lines", "\n\na\n\n", {"", "", "a", ""}},
      {"lone CR dropped", "a\rb\n", {"ab"}},
      {"CR before CR LF", "a\r\r\nb", {"a", "b"}},
      {"CR at the end", "a\r", {"a"}},
      {"only a CR", "\r", {""}},
      {"LF CR", "a\n\rb", {"a", "b"}},
      {"Ctrl-Z ends the file", "\x1a", {}},
      {"Ctrl-Z at a line's start", "a\n\032b\nc\n", {"a"}},
      {"Ctrl-Z after an empty line", "a\n\n\x1a\n", {"a", ""}},
      {"Ctrl-Z inside a line", "a\032b\nc\n", {"a", "c"}},
      {"Ctrl-Z inside a CR LF line", "a\032b\r\nc", {"a", "c"}},
      {"Ctrl-Z, then Ctrl-Z", "a\032\032\n\032b", {"a"}},
      {"Ctrl-Z at the last byte", "a\x1a", {"a"}},
      {"Ctrl-Z, rest to the end", "a\032bcd", {"a"}},
      {"byte-order mark read as text", "\357\273\277E14\n", {"ï»¿E14"}},
      {"UTF-16 read as bytes", utf16, {utf16_as_cp1252}},
      {"Windows-1252", "Cora\xe7\xe3o\n\x80", {"Coração", "€"}},
      {"undefined bytes", "\x81\x8d\x8f\x90\x9d", {"\u0081\u008d\u008f\u0090\u009d"}},
      {"NUL is a character", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      {"CR LF across blocks", x_block + "\r\ny", {x_block, "y"}},
      {"CR alone at a block's end", x_block + "\ry", {x_block + "y"}},
      {"Ctrl-Z at a block's start", x_block + "\n\032y\n", {x_block}},
      {"skip across blocks", "a\x1a" + std::string(3 * kBlock, 'z') + "\nb", {"a", "b"}},
      {"line of several MB", big + "\r\n" + big, {big_utf8, big_utf8}},
  };
  const TempDir dir;
  for (const LinesCase& c : cases) {
    EXPECT_EQ(read_all(dir.write("MFD.txt", c.bytes)), c.expected) << c.name;
  }
}

// Only the first characters of a line are kept; what ends it and what follows is as without the
// bound.
TEST(LineReader, KeepsTheFirstCharactersOfALine) {
  const std::vector<LinesCase> cases = {
      {"longer", "ABCDEFGH\nXY\n", {"ABCDE", "XY"}},
      {"exactly as long", "ABCDE\r\nXY", {"ABCDE", "XY"}},
      {"dropped CRs do not count", "AB\r\rCDEFG\n", {"ABCDE"}},
      {"Ctrl-Z past the bound", "ABCDEFG\x1aHIJ\nK", {"ABCDE", "K"}},
      {"Ctrl-Z at the next line's start", "ABCDEFG\n\x1aXYZ", {"ABCDE"}},
      {"no terminator", "ABCDEFGH", {"ABCDE"}},
      {"across blocks", std::string(3 * kBlock, 'z') + "\nb", {"zzzzz", "b"}},
      {"accented", "\xe7\xe3o\xe7\xe3o\n", {"çãoçã"}},
  };
  const TempDir dir;
  const CodepageDecoder decoder;
  for (const LinesCase& c : cases) {
    // The bound of 5 counts characters, not UTF-8 bytes: "çãoçã" is kept whole although it takes 9
    // bytes.
    LineReader reader(dir.write("MFD.txt", c.bytes), decoder, 5);
    std::vector<std::string> lines;
    for (std::string line; reader.next(line);) lines.push_back(line);
    EXPECT_EQ(lines, c.expected) << c.name;
  }
}

TEST(LineReader, OtherCodePage) {
  const TempDir dir;
  // A4 is € in ISO-8859-15 but ¤ in Windows-1252, so a reader that ignored the decoder it was
  // given would fail here.
  EXPECT_EQ(read_all(dir.write("MFD.txt", "\xa4\n"), CodepageDecoder("ISO-8859-15")),
            std::vector<std::string>{"€"});
}

// What the operator sees when the file cannot be opened or read, from either reader.
TEST(LineReader, WatchSeesEveryByteReadAndTheRest) {
  TempDir dir;
  const std::string long_tail(3 * kBlock, 'y');
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"lines", "E14 a\r\nE15 b\r\n"},
      {"line longer than what is kept", "E14 " + long_tail + "\nE15\n"},
      {"Ctrl-Z at a line start, bytes after it", "E14 a\n\x1a" + long_tail},
  };
  for (const auto& [name, bytes] : cases) {
    const std::filesystem::path path = dir.write("MFD.txt", bytes);
    const CodepageDecoder decoder;
    // The bound of 10 is far below the long line, so the watcher has to receive bytes that do not
    // reach line.
    LineReader reader(path, decoder, 10);
    std::string seen;
    reader.watch_bytes([&seen](std::string_view part) { seen += part; });
    std::string line;
    while (reader.next(line)) {
    }
    // In the Ctrl-Z case next() returns false with 196608 bytes still behind the mark; read_rest()
    // takes the reader through what is left. seen then has to match the file in order, with the
    // CRs and Ctrl-Z that the lines leave out.
    reader.read_rest();
    EXPECT_EQ(seen, bytes) << name;
  }
}

TEST(InputFileErrors, ExactMessages) {
  const TempDir dir;
  const std::string missing = (dir.path() / "MFD.txt").string();
  // The message names the full path even when the caller passes a relative one, so the expected
  // text is built from the current folder.
  const std::string relative_full = (std::filesystem::current_path() / "no-such-MFD.txt").string();
  std::vector<ErrorCase> cases = {
      {"missing", missing, "Cannot open file \"" + missing + "\". " + missing_file_words()},
      {"relative", "no-such-MFD.txt",
       "Cannot open file \"" + relative_full + "\". " + missing_file_words()},
      {"directory", dir.path(), "Cannot open file \"" + dir.path().string() + "\". Is a directory"},
  };
  // These cases live inside dir, which therefore has to outlast the loops below.
  for (ErrorCase& c : platform_file_errors(dir)) cases.push_back(std::move(c));
  const CodepageDecoder decoder;
  for (const ErrorCase& c : cases) {
    try {
      // A file may fail on opening or at the first read, so both steps stand in the try and either
      // may throw the expected error.
      LineReader reader(c.path, decoder);
      std::string line;
      reader.next(line);
      ADD_FAILURE() << "read " << c.name;
    } catch (const FileError& error) {
      EXPECT_EQ(std::string(error.what()), c.message) << c.name << " (lines)";
    }
    try {
      // Counting must report the same failure in the same words as reading lines.
      count_lines(c.path);
      ADD_FAILURE() << "counted " << c.name;
    } catch (const FileError& error) {
      EXPECT_EQ(std::string(error.what()), c.message) << c.name << " (count)";
    }
  }
}

TEST(InputFileErrors, CannotOpenMessage) {
  // absolute() adds a drive on Windows, so the expected text uses path.string() and not the
  // literal. The message is built from the path and the error code, with no file opened here.
  const std::filesystem::path path = std::filesystem::absolute("/srv/app/MFD.txt");
  const SystemFailure refused = access_denied();
  EXPECT_EQ(cannot_open_message(path, refused.code),
            "Cannot open file \"" + path.string() + "\". " + refused.words);
}

}  // namespace
}  // namespace tarvelo
