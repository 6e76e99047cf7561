// The settings file as Windows' Notepad keeps it: lines ended by CR LF, and saved "as ANSI", in
// the system's code page, which the reader takes for what it is.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/settings_file.h"
#include "backoffice/backoffice.h"
#include "tests/app/print_warning.h"
#include "tests/support/test_server.h"

namespace tarvelo::testing {
namespace {

// The text in the ANSI code page, as Notepad saves it; empty when the code page lacks a
// character of it.
std::string ansi(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  BOOL lost = FALSE;
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                      nullptr, &lost);
  return lost ? std::string() : bytes;
}

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A password saved as ANSI is the one typed, with no warning: the log-in that used to fail.
TEST(NotepadSettings, AnAnsiPasswordLogsIn) {
  const std::string utf8 = "cora\xc3\xa7\xc3\xa3o";  // coração
  const std::string password = ansi(L"cora\u00e7\u00e3o");
  ASSERT_FALSE(password.empty()) << "the ANSI code page " << GetACP() << " has no ç or ã";
  ASSERT_NE(password, utf8);

  const TestDatabase db;
  const std::string role = "ansi_" + db.name();
  db.exec("CREATE ROLE " + role + " LOGIN PASSWORD '" + utf8 + "'");
  struct RoleDropped {
    const TestDatabase& db;
    std::string role;
    ~RoleDropped() { db.exec("DROP ROLE IF EXISTS " + role); }
  } dropped{db, role};

  const TempDir dir;
  const auto path = dir.write(
      kSettingsFileName, "; Saved by Notepad as ANSI\r\n[postgres]\r\nserver=127.0.0.1\r\nport=" +
                             std::to_string(db.server().port) + "\r\ndatabase=" + db.name() +
                             "\r\nuser=" + role + "\r\npassword=" + password + "\r\n");
  const SettingsFile file = read_settings_file(path);
  EXPECT_EQ(file.settings.password, utf8);
  EXPECT_EQ(file.warnings, std::vector<SettingsWarning>{});

  BackOffice back_office(file.settings.connection);
  EXPECT_TRUE(back_office.conecta(file.settings.server, file.settings.password));
}

// The file of the portable folder: every line ended by CR LF, read with no warning.
TEST(NotepadSettings, TheShippedFileEndsItsLinesAsNotepadDoes) {
  const std::string text = contents(TARVELO_BUILT_SETTINGS);
  ASSERT_FALSE(text.empty());
  std::size_t bare = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ++bare;
  }
  EXPECT_EQ(bare, 0u);
  EXPECT_TRUE(text.ends_with("\r\n"));
  EXPECT_EQ(text.find("chmod"), std::string::npos);
  const SettingsFile file = read_settings_file(TARVELO_BUILT_SETTINGS);
  EXPECT_EQ(file.settings.password, "vorim82");
  EXPECT_EQ(file.warnings, std::vector<SettingsWarning>{});
}

}  // namespace
}  // namespace tarvelo::testing
