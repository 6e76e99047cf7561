// The series of a file's records as the line count finds them (SeriesScan): exactly those of the
// records that the line pass reads, whatever the terminators, control bytes and code page, and
// however the bytes come in pieces.
#include "sync/series_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "mfd/decoder.h"
#include "sync/line_count.h"
#include "sync/line_reader.h"
#include "tests/support/test_server.h"

namespace tarvelo {
namespace {

using testing::TempDir;

constexpr std::size_t kBlock = 64 * 1024;  // the readers' block

// The series of the records that the line pass reads from the file.
std::set<std::string> series_of_the_pass(const std::filesystem::path& path,
                                         const CodepageDecoder& decoder) {
  LineReader reader(path, decoder, kLastColumnRead);
  std::set<std::string> series;
  for (std::string line; reader.next(line);) {
    const std::string_view type = record_type(line);
    if (type == "E14" || type == "E15") series.insert(serie_ecf(line));
  }
  return series;
}

// The series the scan hands over, the bytes given in pieces of `piece` bytes.
std::set<std::string> series_of_the_scan(std::string_view bytes, const CodepageDecoder& decoder,
                                         std::size_t piece) {
  std::set<std::string> series;
  SeriesScan scan(decoder, [&series](const std::string& found) { series.insert(found); });
  for (std::size_t i = 0; i < bytes.size(); i += piece) scan.add(bytes.substr(i, piece));
  scan.finish();
  return series;
}

// A record line: its type, a series field of 20 columns, the rest of a coupon's width.
std::string record(std::string_view type, std::string_view series) {
  std::string line(type);
  line += series;
  line.resize(3 + 20, ' ');
  line += std::string(160, '0');
  return line;
}

struct ScanCase {
  std::string name;
  std::string bytes;
  std::set<std::string> expected;
};

TEST(SeriesScan, FindsTheSeriesOfTheRecordsThatTheLinePassReads) {
  const std::string a = "BE091010100011234567";
  const std::string b = "ZQ091000000000000042";
  const std::string filler(kBlock - 10, 'x');
  const std::vector<ScanCase> cases = {
      {"empty file", "", {}},
      {"CR LF lines",
       record("E14", a) + "\r\n" + record("E15", a) + "\r\n" + record("E14", b),
       {a, b}},
      {"other records only", record("E21", a) + "\n" + record("E01", b) + "\n", {}},
      {"a CR inside the series is no character",
       "E14BE09\r1010100011234567XY\n",
       {"BE091010100011234567"}},
      {"a lone CR joins two lines", record("E14", a) + "\r" + record("E15", b) + "\n", {a}},
      {"Ctrl-Z at a line's start ends the file",
       record("E14", a) + "\n\x1a" + record("E14", b),
       {a}},
      {"Ctrl-Z inside a line ends it",
       "E14 A\x1a" + record("E15", b) + "\n" + record("E14", a),
       {" A", a}},
      {"Ctrl-Z inside the series",
       "E14AB\x1a"
       "CD\nE15CD\n",
       {"AB", "CD"}},
      {"CR, then Ctrl-Z: an empty line",
       "\r\x1a" + record("E14", b) + "\n" + record("E14", a),
       {a}},
      {"NUL bytes end nothing",
       record("E14", a) + std::string("\n\0\0\n", 4) + record("E15", b),
       {a, b}},
      {"a NUL inside the series", std::string("E14A\0B\n", 7), {std::string("A\0B", 3)}},
      {"UTF-8 mark before the first record",
       "\xef\xbb\xbf" + record("E14", a) + "\n" + record("E14", b),
       {b}},
      {"UTF-16 text",
       std::string("\xff\xfe"
                   "E\0"
                   "1\0"
                   "4\0"
                   "A\0\n\0",
                   12),
       {}},
      {"DR series", record("E14", "DR0911BR000000123456") + "\n", {"000000000123456"}},
      {"short last line, no terminator", record("E14", a) + "\nE15AB", {a, "AB"}},
      {"type alone", "E14\nE15", {""}},
      {"short line with a terminator", "E14AB\r\n", {"AB"}},
      {"accented letters",
       "E14S\xe9rie \xc7"
       "\n",
       {"Série Ç"}},
      {"blanks kept", record("E14", "  A  ") + "\n", {std::string("  A") + std::string(17, ' ')}},
      {"lower case is no record", record("e14", a) + "\n", {}},
      {"a series across blocks", filler + "\n" + record("E14", a) + "\n", {a}},
      {"a series after a long line",
       record("E15", b) + std::string(3 * kBlock, 'z') + "\n" + record("E14", a),
       {a, b}},
  };
  const TempDir dir;
  const CodepageDecoder decoder("CP1252");
  for (const ScanCase& c : cases) {
    const std::filesystem::path path = dir.write("MFD.txt", c.bytes);
    EXPECT_EQ(series_of_the_pass(path, decoder), c.expected) << c.name;
    for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, kBlock}) {
      EXPECT_EQ(series_of_the_scan(c.bytes, decoder, piece), c.expected) << c.name << " " << piece;
    }
  }
}

// Random files of record starts, terminators and control bytes, the scan fed in random pieces:
// it finds what the line pass reads.
TEST(SeriesScan, AgreesWithTheLinePassOnRandomFiles) {
  const std::vector<std::string> pieces = {"E14",
                                           "E15",
                                           "E21",
                                           "DR",
                                           "\r",
                                           "\n",
                                           "\r\n",
                                           "\x1a",
                                           std::string(1, '\0'),
                                           "A",
                                           "B",
                                           "BE0910",
                                           "\xe7",
                                           " ",
                                           "0000000000",
                                           "\xef\xbb\xbf",
                                           std::string(40, 'q')};
  std::mt19937 random(20240611);
  const TempDir dir;
  const CodepageDecoder decoder("CP1252");
  for (int file = 0; file < 300; ++file) {
    std::string bytes;
    const int count = static_cast<int>(random() % 400);
    for (int i = 0; i < count; ++i) bytes += pieces[random() % pieces.size()];
    const std::size_t piece = 1 + random() % 97;
    const std::filesystem::path path = dir.write("MFD.txt", bytes);
    ASSERT_EQ(series_of_the_scan(bytes, decoder, piece), series_of_the_pass(path, decoder))
        << "file " << file << ", pieces of " << piece;
  }
}

// The count hands over every byte of the file, also past a NUL that ends the count, which
// stands as without the watch.
TEST(CountLines, WatchSeesEveryByteAndTheCountStands) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"lines", "E14 a\r\nE15 b\r\n"},
      {"NUL ends the count", std::string("a\nb\0c\nd\ne\n", 11) + std::string(3 * kBlock, 'z')},
      {"UTF-16", std::string("\xff\xfe"
                             "a\0\n\0b\0",
                             8)},
      {"several blocks", std::string(kBlock, 'a') + "\n" + std::string(kBlock, 'b')},
  };
  const TempDir dir;
  for (const auto& [name, bytes] : cases) {
    const std::filesystem::path path = dir.write("MFD.txt", bytes);
    std::string seen;
    EXPECT_EQ(count_lines(path, [&seen](std::string_view part) { seen += part; }),
              count_lines(path))
        << name;
    EXPECT_EQ(seen, bytes) << name;
  }
}

}  // namespace
}  // namespace tarvelo
