#include "mfd/columns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvelo {
namespace {

struct ColumnsCase {
  std::string text;
  std::vector<std::string> characters;  // what each column holds, in order
};

// Any bytes can be viewed: a byte that starts no well-formed UTF-8 sequence is one column.
TEST(Columns, OneColumnPerCharacterOrStrayByte) {
  const std::vector<ColumnsCase> cases = {
      {"", {}},
      {"E14", {"E", "1", "4"}},
      {"aç€𝄞b", {"a", "ç", "€", "𝄞", "b"}},
      {"\xff\xfe", {"\xff", "\xfe"}},
      {"\x80x", {"\x80", "x"}},
      {"\xc3", {"\xc3"}},                                      // cut at the end
      {"\xe2\x82", {"\xe2", "\x82"}},                          // cut at the end
      {"\xe2\x82x", {"\xe2", "\x82", "x"}},                    // cut by an ASCII byte
      {"\xc0\xaf", {"\xc0", "\xaf"}},                          // overlong
      {"\xe0\x80\xaf", {"\xe0", "\x80", "\xaf"}},              // overlong
      {"\xed\xa0\x80", {"\xed", "\xa0", "\x80"}},              // surrogate
      {"\xf4\x90\x80\x80", {"\xf4", "\x90", "\x80", "\x80"}},  // above U+10FFFF
      {"\xf0\x9d\x84", {"\xf0", "\x9d", "\x84"}},
      {std::string("a\0b", 3), {"a", std::string(1, '\0'), "b"}},
  };
  for (const ColumnsCase& c : cases) {
    const Columns columns(c.text);
    std::string joined;
    for (std::size_t i = 0; i < c.characters.size(); ++i) {
      EXPECT_EQ(columns.take(i + 1, 1), c.characters[i]) << c.text << " column " << i + 1;
      joined += c.characters[i];
    }
    EXPECT_EQ(columns.take(c.characters.size() + 1, 1), "") << c.text;
    EXPECT_EQ(columns.take(1, c.characters.size()), joined) << c.text;
  }
}

struct TakeCase {
  std::string text;
  std::size_t first;
  std::size_t count;
  std::string expected;
};

TEST(Columns, TakeGivesWhatTheTextReaches) {
  const std::vector<TakeCase> cases = {
      {"abcdef", 2, 3, "bcd"}, {"abcdef", 5, 3, "ef"},    {"abcdef", 6, 1, "f"},
      {"abcdef", 7, 1, ""},    {"abcdef", 100, 5, ""},    {"abcdef", 1, 0, ""},
      {"", 1, 3, ""},          {"çãé€x", 2, 3, "ãé€"},    {"çãé€x", 4, 9, "€x"},
      {"çãé€x", 6, 1, ""},     {"ç\xffã", 2, 2, "\xffã"}, {"abc", 0, 2, ""},
  };
  for (const TakeCase& c : cases) {
    EXPECT_EQ(Columns(c.text).take(c.first, c.count), c.expected)
        << c.text << " from " << c.first << " count " << c.count;
  }
}

// One view asked in any order gives the same as fresh views.
TEST(Columns, RangesInAnyOrder) {
  const std::string text = "çã\xffé€xyz";
  const std::vector<TakeCase> steps = {
      {text, 3, 2, "\xffé"}, {text, 5, 2, "€x"},     {text, 2, 1, "ã"}, {text, 20, 1, ""},
      {text, 8, 5, "z"},     {text, 1, 3, "çã\xff"}, {text, 9, 1, ""},  {text, 7, 1, "y"},
  };
  const Columns columns(text);
  for (const TakeCase& c : steps) {
    EXPECT_EQ(columns.take(c.first, c.count), c.expected) << c.first << " count " << c.count;
    EXPECT_EQ(Columns(text).take(c.first, c.count), c.expected) << c.first << " count " << c.count;
  }
}

// Long ASCII runs between other characters, as in a product name with accents: every range
// of a long line agrees with a column-by-column reading.
TEST(Columns, LongRunsBetweenOtherCharacters) {
  std::vector<std::string> characters;
  const std::vector<std::string> others = {"ç", "€", "\xff", "𝄞", "ã"};
  for (std::size_t run = 0; run < 24; ++run) {
    for (std::size_t i = 0; i < run; ++i) characters.emplace_back(1, static_cast<char>('a' + i));
    characters.push_back(others[run % others.size()]);
  }
  std::string text;
  for (const std::string& c : characters) text += c;
  const Columns columns(text);
  for (std::size_t first = 1; first <= characters.size() + 2; first += 7) {
    for (std::size_t count : {1, 5, 9, 17, 100}) {
      std::string expected;
      for (std::size_t i = first - 1; i < characters.size() && i < first - 1 + count; ++i) {
        expected += characters[i];
      }
      EXPECT_EQ(columns.take(first, count), expected) << first << " count " << count;
      EXPECT_EQ(Columns(text).take(first, count), expected) << first << " count " << count;
    }
  }
}

TEST(Columns, SubNumbersFromOneAgain) {
  const std::vector<TakeCase> cases = {
      {"abcdefgh", 3, 4, "de"},
      {"aççdeçgh", 3, 4, "de"},
      {"ab", 3, 4, ""},
  };
  for (const TakeCase& c : cases) {
    EXPECT_EQ(Columns(c.text).sub(c.first, c.count).take(2, 2), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace tarvelo
