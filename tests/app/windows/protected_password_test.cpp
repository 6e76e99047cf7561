// A password protected by Windows in the settings file, as tarvelo-sync --protect-password
// writes it: the reading of both programs gets it back, and a log-in with it works; one that
// cannot be unprotected here (another account's or machine's, no protected password at all) is
// a warning saying why, and no password.
#include "app/protected_password.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/settings_file.h"
#include "app/settings_password.h"
#include "backoffice/backoffice.h"
#include "tests/app/print_warning.h"
#include "tests/support/test_server.h"

namespace tarvelo::testing {
namespace {

TEST(ProtectedPassword, BothProgramsReadItBackAndLogIn) {
  const std::string password = "Cora\xc3\xa7\xc3\xa3o\"Loja\\2024;x";
  const TestDatabase db;
  const std::string role = "protected_" + db.name();
  db.exec("CREATE ROLE " + role + " LOGIN PASSWORD 'Cora\xc3\xa7\xc3\xa3o\"Loja\\2024;x'");
  struct RoleDropped {
    const TestDatabase& db;
    std::string role;
    ~RoleDropped() { db.exec("DROP ROLE IF EXISTS " + role); }
  } dropped{db, role};

  for (const ProtectionScope scope : {ProtectionScope::kUser, ProtectionScope::kMachine}) {
    const std::string name = scope == ProtectionScope::kUser ? "user" : "machine";
    const TempDir dir;
    const auto path = dir.write(kSettingsFileName,
                                "; the shop's\r\n[postgres]\r\nserver=127.0.0.1\r\nport=" +
                                    std::to_string(db.server().port) + "\r\ndatabase=" + db.name() +
                                    "\r\nuser=" + role + "\r\npassword=vorim82\r\n");
    dir.write(kSettingsFileName, settings_with_protected_password(path, password, scope));
    const std::string bytes = read_bytes(path);
    EXPECT_EQ(bytes.find("vorim82"), std::string::npos) << name << "\n" << bytes;
    EXPECT_EQ(bytes.find("Loja"), std::string::npos) << name << "\n" << bytes;

    const SettingsFile window = read_settings_file(path);
    EXPECT_EQ(window.settings.password, password) << name;
    EXPECT_EQ(window.warnings, std::vector<SettingsWarning>{}) << name;
    std::ostringstream warnings;
    const Settings console = load_settings(dir.path(), warnings);
    EXPECT_EQ(console.password, password) << name;
    EXPECT_EQ(warnings.str(), "") << name;

    BackOffice back_office(console.connection);
    EXPECT_TRUE(back_office.conecta(console.server, console.password)) << name;
  }
}

TEST(ProtectedPassword, OneThatCannotBeUnprotectedIsAWarningAndNoPassword) {
  // Its last bytes are the protection's check of the rest, as of a value protected elsewhere.
  std::string altered = protect_password("segredo", ProtectionScope::kUser);
  char& in_check = altered[altered.size() - 6];
  in_check = in_check == 'A' ? 'B' : 'A';
  const struct {
    std::string name, text;
  } cases[] = {
      {"no base64", "%%% n\xc3\xa3o \xc3\xa9 base64 %%%"},
      {"no protected password", "c2VncmVkbw=="},
      {"protected and altered", altered},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    const TempDir dir;
    const auto path = dir.write(
        kSettingsFileName, "[postgres]\r\npassword=clear\r\npassword_protected=" + c.text + "\r\n");
    const SettingsFile file = read_settings_file(path);
    EXPECT_EQ(file.settings.password, "") << c.name;
    ASSERT_EQ(file.warnings.size(), 1u) << c.name;
    const SettingsWarning& warning = file.warnings.front();
    EXPECT_EQ(warning.kind, SettingsWarning::Kind::kNotUnprotected) << c.name;
    EXPECT_NE(warning.error, 0) << c.name;
    const std::string console = console_text(warning);
    EXPECT_NE(console.find(": password_protected cannot be unprotected by this user on this "
                           "computer ("),
              std::string::npos)
        << c.name << ": " << console;
    EXPECT_NE(window_text(warning).find("não pode ser decifrada por este usuário neste computador"),
              std::string::npos)
        << c.name;
  }
}

}  // namespace
}  // namespace tarvelo::testing
