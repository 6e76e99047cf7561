#include "app/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/print_warning.h"
#include "tests/support/test_server.h"

namespace tarvelo::testing {
namespace {

using Kind = SettingsWarning::Kind;

// The defaults with the given password and, when one is given, port.
Settings with(std::string password, std::optional<int> port = {}) {
  Settings s;
  s.password = std::move(password);
  // Without a port the field keeps its default, the 5432 that the warnings for refused ports name.
  if (port) s.connection.port = *port;
  return s;
}

TEST(SettingsFile, ReadsWhatTheFileHoldsWithDefaultsForTheRest) {
  const std::string full =
      "[postgres]\nserver=10.0.0.7\npassword=segredo\nport=5433\ndatabase=OUTRA\n"
      "user=vek\nsslmode=require\nsslrootcert=/etc/ca.crt\n[mfd]\ncodepage=CP850\n";
  const Settings all = [] {
    Settings s;
    s.server = "10.0.0.7";
    s.password = "segredo";
    s.codepage = "CP850";
    s.connection.port = 5433;
    s.connection.database = "OUTRA";
    s.connection.user = "vek";
    s.connection.sslmode = "require";
    s.connection.sslrootcert = "/etc/ca.crt";
    return s;
  }();
  struct Case {
    std::string name;
    std::optional<std::string> content;  // none: no file
    mode_t mode;
    Settings expected;
    std::optional<SettingsWarning> warning;  // the only one, but for its file
  };
  const auto value = [](Kind kind, const char* key, const char* text, const char* used,
                        std::int64_t least = 0, std::int64_t most = 0) {
    return SettingsWarning{.kind = kind,
                           .file = {},
                           .key = key,
                           .value = text,
                           .used = used,
                           .least = least,
                           .most = most};
  };
  const std::vector<Case> cases = {
      {"no file", std::nullopt, 0600, with(""), {}},
      {"every key", full, 0600, all, {}},
      {"owner may only read", full, 0400, all, {}},
      {"password only", "[postgres]\npassword=vorim82\n", 0600, with("vorim82"), {}},
      {"comments and blank lines",
       "; a comment\n\n[postgres]\n; password=x\nport=6000\n",
       0600,
       with("", 6000),
       {}},
      {"quoted ; and ,", "[postgres]\npassword=\"a;b,c \"\n", 0600, with("a;b,c "), {}},
      {"unquoted commas", "[postgres]\npassword=a,b\n", 0600, with("a,b"), {}},
      {"a comment after the value, a mark of UTF-8",
       "\xef\xbb\xbf[postgres]\r\npassword=vorim82 ; the shop's\r\n",
       0600,
       with("vorim82"),
       {}},
      {"names are case-sensitive",
       "[Postgres]\npassword=x\n[postgres]\nPort=6000\n",
       0600,
       with(""),
       {}},
      {"a section without its ]", "[postgres\npassword=x\n", 0600, with(""),
       SettingsWarning{.kind = Kind::kUnreadable, .file = {}}},
      {"readable by others", full, 0644,
       [&] {
         Settings s = all;
         s.password.clear();
         return s;
       }(),
       SettingsWarning{.kind = Kind::kSharedAccess, .file = {}}},
      {"readable by the group", "[postgres]\npassword=x\n", 0640, with(""),
       SettingsWarning{.kind = Kind::kSharedAccess, .file = {}}},
      {"port out of range", "[postgres]\nport=70000\n", 0600, with(""),
       value(Kind::kNotAPort, "port", "70000", "5432")},
      {"port not a number", "[postgres]\nport=abc\n", 0600, with(""),
       value(Kind::kNotAPort, "port", "abc", "5432")},
      {"batch size",
       "[mfd]\nbatch= 50 \n",
       0600,
       [] {
         Settings s;
         s.batch = 50;
         return s;
       }(),
       {}},
      {"batch size 0", "[mfd]\nbatch=0\n", 0600, with(""),
       value(Kind::kNotBatchSize, "batch", "0", "10000", 1, 10000)},
      {"statement time-out",
       "[postgres]\nstatement_timeout=1500\n",
       0600,
       [] {
         Settings s;
         s.connection.statement_timeout = std::chrono::milliseconds(1500);
         return s;
       }(),
       {}},
      {"statement time-out negative", "[postgres]\nstatement_timeout=-1\n", 0600, with(""),
       value(Kind::kNotMilliseconds, "statement_timeout", "-1", "0", 0, 2147483647)},
      {"statement time-out too large", "[postgres]\nstatement_timeout=2147483648\n", 0600, with(""),
       value(Kind::kNotMilliseconds, "statement_timeout", "2147483648", "0", 0, 2147483647)},
      {"bytes that are not UTF-8",
       "[postgres]\n; ok\ndatabase=SYS_\xc3"
       "DADOS\n",
       0600,
       [] {
         Settings s;
         s.connection.database =
             "SYS_\xc3"
             "DADOS";
         return s;
       }(),
       SettingsWarning{.kind = Kind::kNotUtf8, .file = {}, .line = 3}},
      // As Notepad saves it "as ANSI": Linux reads no code page into it.
      {"a password in Windows-1252", "[postgres]\r\npassword=a\xe7\xe3o\r\n", 0600,
       with("a\xe7\xe3o"), SettingsWarning{.kind = Kind::kNotUtf8, .file = {}, .line = 2}},
      {"batch size too large", "[mfd]\nbatch=10001\n", 0600, with(""),
       value(Kind::kNotBatchSize, "batch", "10001", "10000", 1, 10000)},
      // Windows' protection, which Linux cannot undo: no password, rather than the clear one.
      {"a password protected by Windows",
       "[postgres]\npassword=x\npassword_protected=AQAAANCMnd8BFdERjHoAwE/Cl+sBAAAA\n", 0600,
       with(""),
       SettingsWarning{.kind = Kind::kNotUnprotected,
                       .file = {},
                       .error = ENOTSUP,
                       .key = "password_protected"}},
  };
  for (const Case& c : cases) {
    const TempDir dir;
    const auto path = dir.path() / kSettingsFileName;
    if (c.content) {
      dir.write(kSettingsFileName, *c.content);
      ASSERT_EQ(::chmod(path.c_str(), c.mode), 0) << c.name;
    }
    const SettingsFile file = read_settings_file(path);
    EXPECT_EQ(file.settings, c.expected) << c.name;
    std::vector<SettingsWarning> expected;
    if (c.warning) {
      expected.push_back(*c.warning);
      expected.back().file = path;
    }
    EXPECT_EQ(file.warnings, expected) << c.name;
  }
}

// A file that is not there as a regular file gives the defaults, with a warning naming it.
TEST(SettingsFile, NoRegularFileGivesTheDefaultsWithAWarning) {
  // A plain blocking open and read would hang on two of these: opening a FIFO waits for a writer,
  // and /dev/zero has no end. The reader has to tell what the path is before it reads.
  const struct {
    const char* name;
    void (*make)(const std::filesystem::path& path);
    Kind kind;
  } cases[] = {
      {"dangling link",
       [](const std::filesystem::path& path) {
         // The target is never made. A link to nothing earns a warning, whereas a path with
         // nothing at it, the "no file" case above, gives the defaults silently.
         std::filesystem::create_symlink(path.parent_path() / "gone.ini", path);
       },
       Kind::kDanglingLink},
      {"FIFO",
       [](const std::filesystem::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       Kind::kNotRegularFile},
      {"link to /dev/zero",
       [](const std::filesystem::path& path) {
         // This link does resolve, so it is not a dangling one; the character device it leads to
         // decides the kind.
         std::filesystem::create_symlink("/dev/zero", path);
       },
       Kind::kNotRegularFile},
      {"folder", [](const std::filesystem::path& path) { std::filesystem::create_directory(path); },
       Kind::kNotRegularFile},
  };
  for (const auto& c : cases) {
    const TempDir dir;
    const auto path = dir.path() / kSettingsFileName;
    // An ASSERT_EQ that fails inside a maker leaves only that lambda, so the read and the
    // comparisons below still run.
    c.make(path);
    const SettingsFile file = read_settings_file(path);
    EXPECT_EQ(file.settings, with("")) << c.name;
    EXPECT_EQ(file.warnings, (std::vector<SettingsWarning>{{.kind = c.kind, .file = path}}))
        << c.name;
  }
}

// A relative sslrootcert is taken from the settings file's own folder, not the working directory:
// tls/root.crt becomes tls/root.crt under the temporary folder. No certificate is created, so the
// path is worked out without the file being there.
TEST(SettingsFile, TlsKeysWithTheAuthorityFileFromTheSettingsFolder) {
  const TempDir dir;
  const struct {
    std::string sslrootcert;
    std::string expected;
  } cases[] = {
      {"/etc/tarvelo/root.crt", "/etc/tarvelo/root.crt"},
      {"root.crt", (dir.path() / "root.crt").string()},
      {"tls/root.crt", (dir.path() / "tls" / "root.crt").string()},
  };
  for (const auto& c : cases) {
    // Each round overwrites the same file, as the expected paths were built from this one folder.
    const auto path = dir.write(
        kSettingsFileName, "[postgres]\nsslmode=verify-full\nsslrootcert=" + c.sslrootcert + "\n");
    ::chmod(path.c_str(), 0600);
    const SettingsFile file = read_settings_file(path);
    EXPECT_EQ(file.settings.connection.sslmode, "verify-full") << c.sslrootcert;
    EXPECT_EQ(file.settings.connection.sslrootcert, c.expected) << c.sslrootcert;
    EXPECT_TRUE(file.warnings.empty()) << c.sslrootcert;
  }
  // Without the keys libpq's own rules stand.
  EXPECT_EQ(read_settings_file(dir.path() / "none.ini").settings.connection.sslmode, "");
}

// For the console: each warning in English, on a line of its own.
TEST(SettingsFile, LoadWritesEachWarningOnALine) {
  const TempDir dir;
  dir.write(kSettingsFileName, "[postgres]\npassword=x\nport=0\n");
  ::chmod((dir.path() / kSettingsFileName).c_str(), 0666);
  std::ostringstream warnings;
  // Both values are refused, port 0 for being no port number and the password for the mode 0666,
  // so what remains equals the defaults.
  EXPECT_EQ(load_settings(dir.path(), warnings), with(""));
  const std::string file = "warning: settings file \"" + (dir.path() / kSettingsFileName).string();
  // The order counts: the port's warning comes first and the one on access last, each ended by a
  // line break.
  EXPECT_EQ(warnings.str(), file + "\": port \"0\" is no port number; 5432 is used\n" + file +
                                "\" has group or world access; its password is ignored. "
                                "Permissions should be u=rw (0600) or less\n");
}

TEST(SettingsFile, BuildWritesTheShippedFileForItsOwnerOnly) {
  struct stat status;
  ASSERT_EQ(::stat(TARVELO_BUILT_SETTINGS, &status), 0);
  // The mask drops the file type bits, which st_mode holds beside the permissions.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  const SettingsFile file = read_settings_file(TARVELO_BUILT_SETTINGS);
  // The password would come back empty if the built file were open to group or others, so this
  // rests on the mode checked above.
  EXPECT_EQ(file.settings, with("vorim82"));
  EXPECT_EQ(file.warnings, std::vector<SettingsWarning>{});
  // Linux's own, as it stands in the tree: its wording, its line ends.
  const auto text = [](const char* path) {
    // Binary mode keeps the line ends as they are, so the comparison below is byte for byte.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(text(TARVELO_BUILT_SETTINGS), text(TARVELO_SHIPPED_SETTINGS));
}

}  // namespace
}  // namespace tarvelo::testing
