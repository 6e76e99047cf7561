#include "app/ini_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvelo::testing {
namespace {

// As Windows people write values: paths with backslashes, passwords typed with quotes and
// semicolons; and the quoted values that the files of today hold.
TEST(IniValue, ReadsPathsPasswordsQuotesAndComments) {
  struct Case {
    std::string written, value;
  };
  const std::vector<Case> cases = {
      {"vorim82", "vorim82"},
      {"  spaced out  ", "spaced out"},
      {"", ""},
      {"WINDOWS-1252   ; any code page", "WINDOWS-1252"},
      {"0\t; ms", "0"},
      {"; only a comment", ""},
      {"C:\\Lojas\\TLS\\root.crt", "C:\\Lojas\\TLS\\root.crt"},
      {"C:/Lojas/TLS/root.crt", "C:/Lojas/TLS/root.crt"},
      {"\\\\servidor\\loja\\root.crt", "\\\\servidor\\loja\\root.crt"},
      {"a\\tb\\x41\\z", "a\\tb\\x41\\z"},
      {"Cora\xc3\xa7\xc3\xa3o\"Loja", "Cora\xc3\xa7\xc3\xa3o\"Loja"},
      {"Loja\\2024;x", "Loja\\2024;x"},
      {"\"Loja\\2024;x\"", "Loja\\2024;x"},
      {"a;b", "a;b"},
      {"a,b , c", "a,b , c"},
      {"\"a;b,c \"", "a;b,c "},
      {"\"  q  \" ", "  q  "},
      {"\"a;b\" ; the shop's", "a;b"},
      {"\"a;b\";x", "a;b"},
      {"\"C:\\\\Lojas\\\\TLS\\\\root.crt\"", "C:\\Lojas\\TLS\\root.crt"},
      {"\"C:\\Lojas\\TLS\\root.crt\"", "C:\\Lojas\\TLS\\root.crt"},
      {"\"say \\\"hi\\\"\"", "say \"hi\""},
      {"\"\"", ""},
      {"\"a\"b\"c\"", "\"a\"b\"c\""},
      {"\"a\" x", "\"a\" x"},
      {"\"open", "\"open"},
      {"\"", "\""},
      {"say \"hi\"", "say \"hi\""},
      {"x=y", "x=y"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
  };
  for (const Case& c : cases) EXPECT_EQ(ini_value(c.written), c.value) << c.written;
}

}  // namespace
}  // namespace tarvelo::testing
