// The settings file as people on Windows write it: paths with backslashes, passwords typed with
// quotes and semicolons, and the forms Notepad saves it in. The same on every platform.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/settings_file.h"
#include "tests/app/print_warning.h"
#include "tests/app/utf16_bytes.h"
#include "tests/support/test_server.h"

namespace tarvelo::testing {
namespace {

using Kind = SettingsWarning::Kind;
using namespace std::string_literals;

std::string utf16(const std::u16string& text, bool little_endian) {
  return utf16_bytes(text, little_endian);
}

TEST(WrittenSettings, PathsPasswordsAndNotepadsFormsReadAsTyped) {
  const TempDir dir;
  const auto path = dir.path() / kSettingsFileName;
  const auto password = [](std::string text) { return [text](Settings& s) { s.password = text; }; };
  const std::u16string notepad =
      u"[postgres]\r\npassword=Cora\u00e7\u00e3o\"Loja\U0001F600\r\n"
      u"sslrootcert=TLS\\root.crt\r\nport=5433\r\n";
  const auto as_notepad_wrote = [&dir](Settings& s) {
    s.password = "Cora\xc3\xa7\xc3\xa3o\"Loja\xf0\x9f\x98\x80";
    s.connection.sslrootcert = (dir.path() / "TLS\\root.crt").string();
    s.connection.port = 5433;
  };
  struct Case {
    std::string name;
    std::string bytes;
    std::function<void(Settings&)> expected;  // on the defaults
    std::vector<Kind> warnings;
  };
  const std::vector<Case> cases = {
      {"a path with backslashes",
       "[postgres]\r\nsslmode=verify-full\r\nsslrootcert=TLS\\root.crt\r\n",
       [&dir](Settings& s) {
         s.connection.sslmode = "verify-full";
         s.connection.sslrootcert = (dir.path() / "TLS\\root.crt").string();
       },
       {}},
      {"a password with a quote",
       "[postgres]\r\npassword=Cora\xc3\xa7\xc3\xa3o\"Loja\r\n",
       password("Cora\xc3\xa7\xc3\xa3o\"Loja"),
       {}},
      {"a password with a backslash and a semicolon",
       "[postgres]\r\npassword=Loja\\2024;x\r\n",
       password("Loja\\2024;x"),
       {}},
      {"the same between quotes",
       "[postgres]\r\npassword=\"Loja\\2024;x\"\r\n",
       password("Loja\\2024;x"),
       {}},
      {"escapes between quotes",
       "[postgres]\r\npassword=\"a\\\\b\\\"c\" ; quoted\r\n",
       password("a\\b\"c"),
       {}},
      {"a comment after a blank",
       "[postgres]\r\npassword=Loja;x ; the shop's\r\nport=6000\t;\r\n",
       [](Settings& s) {
         s.password = "Loja;x";
         s.connection.port = 6000;
       },
       {}},
      {"UTF-8 with its mark",
       "\xef\xbb\xbf[postgres]\r\npassword=Cora\xc3\xa7\xc3\xa3o\r\n",
       password("Cora\xc3\xa7\xc3\xa3o"),
       {}},
      {"Unicode: UTF-16 LE with its mark", utf16(notepad, true), as_notepad_wrote, {}},
      {"Unicode big endian: UTF-16 BE with its mark", utf16(notepad, false), as_notepad_wrote, {}},
      {"UTF-16 without its mark", utf16(notepad, true).substr(2), {}, {Kind::kNotText}},
      {"UTF-16 cut in half a character", utf16(notepad, true) + "x", {}, {Kind::kNotText}},
      {"UTF-16 with a lone surrogate",
       utf16(u"[postgres]\r\npassword=\xD83D!\r\n", true),
       {},
       {Kind::kNotText}},
      {"a NUL", "[postgres]\npassword=a\0b\n"s, {}, {Kind::kNotText}},
  };
  for (const Case& c : cases) {
    dir.write(kSettingsFileName, c.bytes);
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    Settings expected;
    if (c.expected) c.expected(expected);
    std::vector<SettingsWarning> warnings;
    for (const Kind kind : c.warnings) warnings.push_back({.kind = kind, .file = path});
    const SettingsFile file = read_settings_file(path);
    EXPECT_EQ(file.settings, expected) << c.name;
    EXPECT_EQ(file.warnings, warnings) << c.name;
  }
}

}  // namespace
}  // namespace tarvelo::testing
