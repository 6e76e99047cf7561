// The settings file as --protect-password writes it: the protected password in place of the
// clear one, every other line as it was, in the file's own form.
#include "app/settings_password.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/app/utf16_bytes.h"

namespace tarvelo::testing {
namespace {

using namespace std::string_literals;

TEST(SettingsPassword, TheProtectedPasswordTakesTheClearOnesPlaceAndTheRestStays) {
  const std::string kept = "password_protected=QUJD";
  const std::u16string notepad =
      u"; Caixa S\u00e3o Jo\u00e3o\r\n[postgres]\r\nserver=loja\r\n"
      u"password=Cora\u00e7\u00e3o\r\n";
  const std::u16string notepad_kept =
      u"; Caixa S\u00e3o Jo\u00e3o\r\n[postgres]\r\npassword_protected=QUJD\r\nserver=loja\r\n";
  struct Case {
    std::string name;
    std::string bytes, expected;
  };
  const std::vector<Case> cases = {
      {"the shipped file's keys",
       "; the shop's\r\n[postgres]\r\nserver=localhost\r\npassword=vorim82\r\nport=5432\r\n"
       "[mfd]\r\n;codepage=WINDOWS-1252\r\n",
       "; the shop's\r\n[postgres]\r\n" + kept +
           "\r\nserver=localhost\r\nport=5432\r\n[mfd]\r\n;codepage=WINDOWS-1252\r\n"},
      {"a protected one before, a commented one, another section's",
       "[ postgres ]\r\n  password = old ; x\r\n;password=older\r\npassword_protected=T0xE\r\n"
       "[mfd]\r\npassword=not ours\r\n",
       "[ postgres ]\r\n" + kept + "\r\n;password=older\r\n[mfd]\r\npassword=not ours\r\n"},
      {"two sections of the name", "[postgres]\npassword=a\n[mfd]\n[postgres]\npassword=b\n",
       "[postgres]\n" + kept + "\n[mfd]\n[postgres]\n"},
      {"no section of its own", "[mfd]\r\nbatch=50",
       "[mfd]\r\nbatch=50\r\n[postgres]\r\n" + kept + "\r\n"},
      {"the section's line last", "password=x\n[postgres]",
       "password=x\n[postgres]\n" + kept + "\n"},
      {"no file", "", "[postgres]\r\n" + kept + "\r\n"},
      {"UTF-8 with its mark", "\xef\xbb\xbf[postgres]\r\npassword=a\r\n",
       "\xef\xbb\xbf[postgres]\r\n" + kept + "\r\n"},
      {"a line in a code page", "; Caixa S\xe3o Jo\xe3o\r\n[postgres]\r\npassword=a\xe7\r\n",
       "; Caixa S\xe3o Jo\xe3o\r\n[postgres]\r\n" + kept + "\r\n"},
      {"Unicode", utf16_bytes(notepad, true), utf16_bytes(notepad_kept, true)},
      {"Unicode big endian", utf16_bytes(notepad, false), utf16_bytes(notepad_kept, false)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(with_protected_password(c.bytes, "QUJD"), c.expected) << c.name;
  }
  EXPECT_THROW(with_protected_password("[postgres]\npassword=a\0b\n"s, "QUJD"), std::runtime_error);
}

}  // namespace
}  // namespace tarvelo::testing
