// What counts as a terminal, and the progress bar on a terminal that is redrawn with blanks.
#include "console/terminal.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "console/progress_bar.h"
#include "console/terminal_text.h"
#include "tests/console/platform_cases.h"
#include "tests/support/test_server.h"

namespace tarvelo::testing {
namespace {

TEST(Terminal, NoFilePipeOrNullDeviceIsOne) {
  const TempDir dir;
  const std::vector<NotTerminal> cases = not_terminals((dir.path() / "log.txt").string());
  ASSERT_EQ(cases.size(), 4u);
  for (const NotTerminal& c : cases) {
    ASSERT_GE(c.fd, 0) << c.name;
    EXPECT_EQ(is_terminal(c.fd), false) << c.name;
    EXPECT_EQ(shares_terminal(c.fd, c.fd), false) << c.name;
  }
  for (const NotTerminal& c : cases) close_descriptor(c.fd);
}

// The lines a terminal shows after `written`: a carriage return goes back to the start of the
// line, a line feed on to the next, any other character takes the cell under the cursor.
std::vector<std::string> screen(const std::string& written) {
  std::vector<std::string> lines(1);
  std::size_t column = 0;
  for (const char c : written) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      lines.emplace_back();
      column = 0;
    } else {
      std::string& line = lines.back();
      if (line.size() <= column) line.resize(column + 1, ' ');
      line[column++] = c;
    }
  }
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "|";
  return text;
}

TEST(ProgressBarByBlanks, LeavesOnlyTheLogAndTheLastFrameWithoutEscapes) {
  struct Case {
    const char* name;
    TerminalLine line;
    std::size_t longest;  // of a line on the screen
  };
  const std::vector<Case> cases = {
      {"any width", {.erased_by_escape = false}, 200},
      {"80 columns", {.erased_by_escape = false, .columns = 80}, 79},
      {"40 columns", {.erased_by_escape = false, .columns = 40}, 39},
  };
  const std::string last_frame = "[##############################] 2/2 lines";
  for (const Case& c : cases) {
    std::ostringstream terminal;
    const ConsoleTexts texts(Language::kEnglish);
    ProgressBar bar(terminal, texts, c.line);
    bar.start(2);
    bar.update(1);
    bar.erase();
    terminal << "serie: A\n";
    bar.update(2);
    bar.erase();
    terminal << "serie: B\n";
    bar.settle();
    terminal << "Sincronização concluída !\n";
    const std::string written = terminal.str();
    EXPECT_EQ(written.find('\x1b'), std::string::npos) << c.name;
    const std::vector<std::string> lines = screen(written);
    ASSERT_EQ(lines.size(), 5u) << c.name << ": " << joined(lines);
    EXPECT_EQ(lines[0], "serie: A") << c.name;
    EXPECT_EQ(lines[1], "serie: B") << c.name;
    EXPECT_TRUE(lines[2].starts_with(last_frame.substr(0, std::min(c.longest, last_frame.size()))))
        << c.name << ": " << lines[2];
    EXPECT_EQ(lines[3], "Sincronização concluída !") << c.name;
    EXPECT_EQ(lines[4], "") << c.name;
    for (const std::string& line : lines) EXPECT_LE(line.size(), c.longest) << c.name;
  }
}

TEST(ProgressBarByBlanks, AFrameCoversTheLineAndStopsShortOfItsEnd) {
  const struct {
    const char* frame;
    std::size_t width, columns;
    const char* line;
  } cases[] = {
      {"[#-] 1/2", 0, 0, "\r[#-] 1/2"},
      {"[#-] 1/2", 11, 0, "\r[#-] 1/2   "},  // a longer frame before
      {"[#-] 10/20", 4, 0, "\r[#-] 10/20"},
      {"[#-] 1/2", 0, 9, "\r[#-] 1/2"},
      {"[#-] 1/2", 0, 8, "\r[#-] 1/"},  // as wide as the line: it would wrap
      {"[#-] 1/2", 0, 5, "\r[#-]"},
      {"[#-] 1/2", 6, 5, "\r[#-]  "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frame_over_line(c.frame, c.width, c.columns), c.line)
        << c.frame << " over " << c.width << " in " << c.columns;
  }
}

TEST(TerminalText, WritesControlBytesAsHexAndKeepsTheRest) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"cod. produto: 0001", "cod. produto: 0001"},
      {"a\x1b[2Jb\x07", "a\\x1B[2Jb\\x07"},
      {"tab\there\rCR", "tab\\x09here\\x0DCR"},
      {"two\nlines", "two\nlines"},
      {"del\x7f", "del\\x7F"},
      {"c1 \xc2\x9b"
       "31m",
       "c1 \\xC2\\x9B31m"},
      {"Sincronização concluída ! \xc2\xa0\xe2\x82\xac",
       "Sincronização concluída ! \xc2\xa0\xe2\x82\xac"},
      {"cut \xc2", "cut \xc2"},
      {std::string("nul\0", 4), "nul\\x00"},
  };
  for (const auto& c : cases) EXPECT_EQ(terminal_text(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace tarvelo::testing
