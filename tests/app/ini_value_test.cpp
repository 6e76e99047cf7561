/*
 * Puts written values through ini_value and compares each with the text it should yield.
 */
#include "app/ini_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvelo::testing {
namespace {

TEST(IniValue, ReadsQuotesEscapesCommentsAndCommas) {
  struct Case {
    std::string written, value;
  };
  // Blanks are trimmed outside quotes but kept inside them. An unknown escape vanishes whole: \z
  // leaves nothing, and in d\;e\,f the escaped semicolon starts no comment, which gives def.
  const std::vector<Case> cases = {
      {"vorim82", "vorim82"},
      {"  spaced out  ", "spaced out"},
      {"", ""},
      {"WINDOWS-1252   ; any code page", "WINDOWS-1252"},
      {"a;b", "a"},
      {"\"a;b,c \"", "a;b,c "},
      {"\"a;b\" x", "a;bx"},
      {"\"a\"b\"c\"", "abc"},
      {"\"  q  \" ", "  q  "},
      {"a, b ,c", "a,b,c"},
      {"a,", "a,"},
      {"a\\tb\\\\c\\\"d\\;e\\,f", "a\tb\\c\"def"},
      {"a\\x41\\101\\n", "aAA\n"},
      {"caf\\xe9", "café"},
      {"\\z", ""},
      {"end\\t ", "end\t"},
      {"x=y", "x=y"},
      {"@@at", "@at"},
      {"@ByteArray(xyz)", "xyz"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
  };
  for (const Case& c : cases) EXPECT_EQ(ini_value(c.written), c.value) << c.written;
}

}  // namespace
}  // namespace tarvelo::testing
