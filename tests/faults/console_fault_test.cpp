// tarvelo-sync in a folder of its own, with its settings file and the password in PGPASSWORD,
// given bad files and failing servers: it ends with status 0, or 1 and the message on standard
// error; standard output holds log lines only; neither output nor any file of its folder shows
// the password.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>

#include "backoffice/backoffice.h"
#include "console/sha256.h"
#include "tests/faults/bad_files.h"
#include "tests/faults/fault_support.h"
#include "tests/support/clean_run.h"
#include "tests/support/mfd_generator.h"
#include "tests/support/scenarios.h"
#include "tests/support/stored_rows.h"
#include "tests/support/table_lock.h"
#include "tests/support/tcp_relay.h"

namespace tarvelo::testing {
namespace {

struct ConsoleRun {
  int status = -1;
  std::string out;
  std::string err;
  long max_rss_kb = 0;
};

// A copy of tarvelo-sync with a settings file that reaches one database, MFD.txt beside it.
class ConsoleFolder {
 public:
  // `batch`: the settings' batch size; 0 leaves the default.
  ConsoleFolder(const std::string& database, int port, int batch = 0) {
    const auto program = folder_.path() / "tarvelo-sync";
    std::filesystem::copy_file(TARVELO_SYNC_PATH, program);
    std::ofstream ini(folder_.path() / "TarveloMFD.ini");
    ini << "[postgres]\nserver=127.0.0.1\nport=" << port << "\ndatabase=" << database
        << "\nuser=postgres\n";
    if (batch > 0) ini << "[mfd]\nbatch=" << batch << "\n";
    ini.close();
    std::filesystem::permissions(
        folder_.path() / "TarveloMFD.ini",
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }

  const std::filesystem::path& path() const { return folder_.path(); }
  std::filesystem::path input() const { return folder_.path() / "MFD.txt"; }

  // Lets the user nobody into the folder and makes the settings file theirs.
  void open_to_nobody() const {
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    std::filesystem::permissions(folder_.path(), std::filesystem::perms::owner_all |
                                                     std::filesystem::perms::group_exec |
                                                     std::filesystem::perms::others_exec);
    ASSERT_EQ(chown((folder_.path() / "TarveloMFD.ini").c_str(), nobody->pw_uid, nobody->pw_gid),
              0);
  }

  // Standard output goes to this file (such as /dev/full) from now on, not to one of ours.
  void send_output_to(std::filesystem::path path) { stdout_to_ = std::move(path); }

  // Runs from now on write their report to report(): --report after --empresa 1.
  void write_reports() { with_report_ = true; }
  std::filesystem::path report() const { return output_.path() / "report.json"; }

  // Starts tarvelo-sync --empresa 1 with PGPASSWORD set, its outputs going to files.
  pid_t start(const std::string& password, bool as_nobody = false) const {
    const pid_t child = fork();
    if (child == 0) {
      const std::filesystem::path out_file = stdout_to_.empty() ? out_path() : stdout_to_;
      const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open(err_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      const passwd* nobody = getpwnam("nobody");
      if (as_nobody &&
          (nobody == nullptr || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)) {
        _exit(126);
      }
      setenv("PGPASSWORD", password.c_str(), 1);
      // Its own texts in English, whatever the test's locale.
      unsetenv("LC_ALL");
      unsetenv("LC_MESSAGES");
      setenv("LANG", "C", 1);
      const std::string program = (folder_.path() / "tarvelo-sync").string();
      const std::string report_file = report().string();
      if (with_report_) {
        execl(program.c_str(), program.c_str(), "--empresa", "1", "--report", report_file.c_str(),
              static_cast<char*>(nullptr));
      } else {
        execl(program.c_str(), program.c_str(), "--empresa", "1", static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    return child;
  }

  // Waits for a started run to end; while_running is called until then with what it wrote to
  // standard output so far.
  ConsoleRun finish(pid_t child,
                    const std::function<void(const std::string& out)>& while_running = {}) const {
    ConsoleRun run;
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, while_running ? WNOHANG : 0, &usage) == 0) {
      while_running(read_bytes(out_path()));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.max_rss_kb = usage.ru_maxrss;
    run.out = read_bytes(out_path());
    run.err = read_bytes(err_path());
    return run;
  }

  ConsoleRun run(const std::string& password, bool as_nobody = false,
                 const std::function<void(const std::string& out)>& while_running = {}) const {
    return finish(start(password, as_nobody), while_running);
  }

  std::string err_so_far() const { return read_bytes(err_path()); }

 private:
  std::filesystem::path out_path() const { return output_.path() / "out"; }
  std::filesystem::path err_path() const { return output_.path() / "err"; }

  TempDir folder_;
  TempDir output_;
  std::filesystem::path stdout_to_;
  bool with_report_ = false;
};

std::int64_t count_lines_of(const std::string& text) {
  return std::count(text.begin(), text.end(), '\n');
}

// What every run must show: an ending the operator can read, log lines alone on standard
// output, and the password nowhere.
void expect_clean_ending(const ConsoleRun& run, const ConsoleFolder& folder,
                         const std::string& name) {
  EXPECT_TRUE(run.status == 0 || run.status == 1) << name << ": status " << run.status;
  if (run.status == 1) {
    EXPECT_NE(run.err, "") << name;
  }
  // a sanitizer's report also ends in status 1
  EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << name << ": " << run.err;
  EXPECT_EQ(run.err.find("runtime error:"), std::string::npos) << name << ": " << run.err;
  std::istringstream out(run.out);
  for (std::string line; std::getline(out, line);) {
    ASSERT_EQ(line.rfind("serie: ", 0), 0u) << name << ": " << line;
  }
  EXPECT_FALSE(shows_secret(run.out)) << name;
  EXPECT_FALSE(shows_secret(run.err)) << name;
  EXPECT_FALSE(shows_secret(every_file_in(folder.path()))) << name;
  std::cout << name << ": status " << run.status << ", " << count_lines_of(run.out)
            << " log lines, " << run.max_rss_kb / 1024 << " MB at most; " << run.err;
}

// What a run that concluded says of a file it read short: the warning in the summary, with the
// lines counted against those read, and the same in the report.
struct ShortReadSaid {
  std::string cause;    // the report's name
  std::string warning;  // how the summary's warning begins
};

struct BadInput {
  const char* name;
  std::function<std::string()> bytes;
  std::optional<ShortReadSaid> short_read = std::nullopt;  // none: the run says nothing of it
};

void PrintTo(const BadInput& input, std::ostream* out) { *out << input.name; }

// The summary's warnings: its lines that begin so.
std::vector<std::string> warnings_in(const std::string& err) {
  std::vector<std::string> warnings;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("Warning: ")) warnings.push_back(line);
  }
  return warnings;
}

// A run that concluded says whether it read the file short, and why, in its summary and its
// report alike; the figures of the warning are the count's and the line pass's.
void expect_short_read_said(const ConsoleRun& run, const nlohmann::json& report,
                            const std::optional<ShortReadSaid>& said, const std::string& name) {
  const std::vector<std::string> warnings = warnings_in(run.err);
  if (!said) {
    EXPECT_EQ(warnings, std::vector<std::string>{}) << name;
    EXPECT_EQ(report.value("warnings", nlohmann::json()), nlohmann::json::array()) << name;
    return;
  }
  EXPECT_EQ(run.status, 0) << name << ": " << run.err;
  EXPECT_NE(run.err.find("\nSincronização concluída !\n"), std::string::npos) << name;
  ASSERT_EQ(warnings.size(), 1u) << name << ": " << run.err;
  ASSERT_EQ(report.value("warnings", nlohmann::json()).size(), 1u) << name << ": " << report;
  const nlohmann::json& warning = report["warnings"][0];
  EXPECT_EQ(warning.value("cause", ""), said->cause) << name;
  EXPECT_EQ(warning.value("lines_counted", -1), report.value("lines_counted", -2)) << name;
  EXPECT_EQ(warning.value("lines_read", -1), report.value("lines", -2)) << name;
  EXPECT_TRUE(warnings[0].starts_with(said->warning)) << name << ": " << warnings[0];
  const std::string figures =
      "Lines counted: " + warning.value("lines_counted", nlohmann::json()).dump() +
      ", read: " + warning.value("lines_read", nlohmann::json()).dump() + ".";
  EXPECT_TRUE(warnings[0].ends_with(figures)) << name << ": " << warnings[0];
}

class ConsoleBadFile : public ::testing::TestWithParam<BadInput> {};

TEST_P(ConsoleBadFile, EndsWithStatusAndMessageAndShowsNoPassword) {
  PrivateServer server;
  server.set_password(std::string(kSecret));
  TestDatabase db(server.address());
  ConsoleFolder folder(db.name(), server.address().port);
  folder.write_reports();
  std::ofstream(folder.input(), std::ios::binary) << GetParam().bytes();
  const ConsoleRun run = folder.run(std::string(kSecret));
  expect_clean_ending(run, folder, GetParam().name);
  EXPECT_LT(run.max_rss_kb, 400 * 1024) << GetParam().name;
  if (run.status == 0) {
    const nlohmann::json report = nlohmann::json::parse(read_bytes(folder.report()));
    expect_short_read_said(run, report, GetParam().short_read, GetParam().name);
  } else {
    EXPECT_EQ(GetParam().short_read, std::nullopt) << GetParam().name << ": " << run.err;
  }
}

// The generated file with a Ctrl-Z alone on a line after its first `lines` lines.
std::string ctrl_z_after(std::int64_t lines) {
  const std::string bytes = generated();
  const std::string first = first_lines(bytes, lines);
  return first + "\x1a\r\n" + bytes.substr(first.size());
}

const ShortReadSaid kLoneCr{"lone_cr", "Warning: the file has lines ended by a CR alone"};
const ShortReadSaid kUtf8Mark{"utf8_mark", "Warning: the file starts with a UTF-8 byte-order mark"};
const ShortReadSaid kUtf16Mark{"utf16_mark", "Warning: the file is in UTF-16"};
const ShortReadSaid kCtrlZ{"ctrl_z",
                           "Warning: a Ctrl-Z at the start of line 1001 ended the reading"};

INSTANTIATE_TEST_SUITE_P(
    Files, ConsoleBadFile,
    ::testing::Values(
        BadInput{"random_bytes", [] { return random_bytes(1 << 20); }},
        BadInput{"nul_bytes_only", [] { return std::string(1 << 16, '\0'); }},
        BadInput{"nul_bytes_inside_records", [] { return with_nul_every(generated(), 997); }},
        BadInput{"line_of_50_megabytes", [] { return "E14" + std::string(50 << 20, '1'); }},
        BadInput{"utf16_with_mark", [] { return utf16le_of(utf8_of(generated())); }, kUtf16Mark},
        BadInput{"utf8_with_mark",
                 [] { return "\xEF\xBB\xBF" + first_coupon() + "\r\n" + utf8_of(generated()); },
                 kUtf8Mark},
        BadInput{"cut_inside_a_coupon_date",
                 [] { return cut_inside(generated(), "E14", 100, 62); }},
        BadInput{"cut_inside_an_item", [] { return cut_inside(generated(), "E15", 900, 100); }},
        BadInput{"cr_only_line_ends",
                 [] { return replaced(first_coupon() + "\r\n" + generated(), "\r\n", "\r"); },
                 kLoneCr},
        BadInput{"ctrl_z_alone_on_a_line", [] { return ctrl_z_after(1000); }, kCtrlZ},
        BadInput{"ctrl_z_at_the_end", [] { return generated() + "\x1a"; }},
        BadInput{"as_the_printer_wrote_it", [] { return generated(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A file cut short while the run reads it: the run reads what is left, concludes, and says that
// the file changed.
TEST(ConsoleFault, FileCutDuringTheRun) {
  TestDatabase db;
  // Small batches in a long file, so that the run has read little of it when the cut comes.
  ConsoleFolder folder(db.name(), db.server().port, 100);
  folder.write_reports();
  const std::string bytes = generated_mfd(21, 30000);
  std::ofstream(folder.input(), std::ios::binary) << bytes;
  bool cut = false;
  const ConsoleRun run = folder.run(db.server().password, false, [&](const std::string& out) {
    if (cut || count_lines_of(out) < 300) return;
    std::filesystem::resize_file(folder.input(), first_lines(bytes, 15000).size());
    cut = true;
  });
  ASSERT_TRUE(cut);
  expect_clean_ending(run, folder, "cut during the run");
  const nlohmann::json report = nlohmann::json::parse(read_bytes(folder.report()));
  expect_short_read_said(run, report,
                         ShortReadSaid{"file_changed", "Warning: the file changed during the run"},
                         "cut during the run");
  EXPECT_EQ(report.value("lines", 0), 15000);
  EXPECT_EQ(report.value("lines_counted", 0), 30000);
}

// A line far longer than any record is passed over as it is read: memory stays flat.
TEST(ConsoleFault, LongLineHoldsNoMoreThanTheRecordsUse) {
  TestDatabase db;
  ConsoleFolder folder(db.name(), db.server().port);
  {
    std::ofstream file(folder.input(), std::ios::binary);
    file << first_coupon() << "\r\nE99";
    const std::string block(1 << 20, '1');
    for (int i = 0; i < 300; ++i) file << block;
    file << "\r\n" << first_coupon() << "\r\n";
  }
  const ConsoleRun run = folder.run(db.server().password);
  expect_clean_ending(run, folder, "line of 300 MB");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_LT(run.max_rss_kb, 80 * 1024);
}

TEST(ConsoleFault, FolderNamedMfdTxt) {
  TestDatabase db;
  ConsoleFolder folder(db.name(), db.server().port);
  std::filesystem::create_directory(folder.input());
  const ConsoleRun run = folder.run(db.server().password);
  expect_clean_ending(run, folder, "folder");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(without_summary(run.err),
            "Cannot open file \"" + folder.input().string() + "\". Is a directory.\n");
}

// A FIFO would wait for a writer for ever and a link to /dev/zero grow without end: both are
// refused at once, naming the file.
TEST(ConsoleFault, InputThatIsNoRegularFile) {
  TestDatabase db;
  for (const char* kind : {"fifo", "link to /dev/zero"}) {
    ConsoleFolder folder(db.name(), db.server().port);
    if (std::string(kind) == "fifo") {
      ASSERT_EQ(::mkfifo(folder.input().c_str(), 0600), 0);
    } else {
      std::filesystem::create_symlink("/dev/zero", folder.input());
    }
    const ConsoleRun run = folder.run(db.server().password);
    expect_clean_ending(run, folder, kind);
    EXPECT_EQ(run.status, 1) << kind;
    EXPECT_EQ(without_summary(run.err),
              "Cannot open file \"" + folder.input().string() + "\". It is not a regular file.\n")
        << kind;
  }
}

// A settings file that is a FIFO would keep the program waiting for a writer before it starts:
// it is passed over with a warning, and the defaults stand.
TEST(ConsoleFault, SettingsFileThatIsAFifo) {
  TestDatabase db;
  ConsoleFolder folder(db.name(), db.server().port);
  std::ofstream(folder.input(), std::ios::binary) << generated_mfd(3, 50);
  const auto settings = folder.path() / "TarveloMFD.ini";
  std::filesystem::remove(settings);
  ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0);
  const ConsoleRun run = folder.run(db.server().password);
  EXPECT_TRUE(run.err.starts_with("warning: settings file \"" + settings.string() +
                                  "\" is not a regular file; the defaults are used\n"))
      << run.err;
}

TEST(ConsoleFault, FileWithoutReadPermissionAsNobody) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as nobody";
  TestDatabase db;
  ConsoleFolder folder(db.name(), db.server().port);
  std::ofstream(folder.input()) << generated();
  std::filesystem::permissions(folder.input(), std::filesystem::perms::none);
  folder.open_to_nobody();
  const ConsoleRun run = folder.run(db.server().password, true);
  expect_clean_ending(run, folder, "unreadable");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(without_summary(run.err),
            "Cannot open file \"" + folder.input().string() + "\". Permission denied.\n");
}

TEST(ConsoleFault, WrongPassword) {
  PrivateServer server;
  TestDatabase db(server.address());
  ConsoleFolder folder(db.name(), server.address().port);
  std::ofstream(folder.input(), std::ios::binary) << generated();
  const ConsoleRun run = folder.run(std::string(kSecret));
  expect_clean_ending(run, folder, "wrong password");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(without_summary(run.err), "password authentication failed for user \"postgres\"\n");
}

TEST(ConsoleFault, ServerThatNeverAnswers) {
  SilentListener silent;
  ConsoleFolder folder("SYS_DADOS", silent.port());
  std::ofstream(folder.input(), std::ios::binary) << generated();
  const ConsoleRun run = folder.run(std::string(kSecret));
  expect_clean_ending(run, folder, "silent server");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(without_summary(run.err),
            "Socket error on read. WSAGetLastError return 10060($274C)\n");
}

TEST(ConsoleFault, ServerKilledMidRun) {
  PrivateServer server;
  server.set_password(std::string(kSecret));
  TestDatabase db(server.address());
  // Batches well inside a file long enough that the run is still under way when the server,
  // killed once the first batch shows, is gone: batches of items go out several at a time.
  ConsoleFolder folder(db.name(), server.address().port, 1000);
  std::ofstream(folder.input(), std::ios::binary) << generated_mfd(21, 30000);
  bool killed = false;
  const ConsoleRun run = folder.run(std::string(kSecret), false, [&](const std::string& out) {
    if (!killed && count_lines_of(out) >= 300) {
      server.kill();
      killed = true;
    }
  });
  expect_clean_ending(run, folder, "server killed");
  EXPECT_TRUE(killed);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(ends_as_a_lost_server(run.err.substr(0, run.err.find('\n')))) << run.err;
  EXPECT_NE(run.err.find("\ncod. produto: "), std::string::npos) << run.err;
}

// Two runs started together on one file, in several rounds: one waits for the other, nothing is
// stored twice and the tables end as one run leaves them.
TEST(ConsoleRunLock, TwoRunsAtOnce) {
  TestDatabase db;
  MfdSummary summary;
  const std::string bytes = generated_mfd(31, 3000, &summary);
  const StoredRows clean = rows_of_clean_run(bytes);
  for (int round = 1; round <= 3; ++round) {
    db.exec("TRUNCATE sys_cupom_pro, sys_cupom_doc");
    const ConsoleFolder first(db.name(), db.server().port);
    const ConsoleFolder second(db.name(), db.server().port);
    std::ofstream(first.input(), std::ios::binary) << bytes;
    std::ofstream(second.input(), std::ios::binary) << bytes;
    const pid_t a = first.start(db.server().password);
    const pid_t b = second.start(db.server().password);
    const ConsoleRun run_a = first.finish(a);
    const ConsoleRun run_b = second.finish(b);
    EXPECT_EQ(run_a.status, 0) << round << ": " << run_a.err;
    EXPECT_EQ(run_b.status, 0) << round << ": " << run_b.err;
    EXPECT_EQ(doubled_rows(db), 0) << round;
    EXPECT_EQ(stored_rows(db), clean) << round;
  }
}

// While another session holds the lock the run says so on standard error, naming the server,
// and goes on once it is free, reading the file again from its start: its report gives the
// digest and size of the file's bytes, and no warning.
TEST(ConsoleRunLock, WaitsForAnotherRunAndSaysWhere) {
  TestDatabase db;
  BackOffice other(db.settings());
  other.conecta("127.0.0.1", db.server().password);
  ASSERT_TRUE(other.locks().try_run_lock());
  const std::string bytes = generated_mfd(5, 200);
  ConsoleFolder folder(db.name(), db.server().port);
  folder.write_reports();
  std::ofstream(folder.input(), std::ios::binary) << bytes;
  const std::string waiting = "Waiting for another run on server 127.0.0.1 port " +
                              std::to_string(db.server().port) + ", database " + db.name() +
                              " to end\n";
  bool released = false;
  const ConsoleRun run = folder.run(db.server().password, false, [&](const std::string& out) {
    if (released || folder.err_so_far() != waiting) return;
    EXPECT_EQ(out, "");
    other.locks().release_run_lock();
    released = true;
  });
  EXPECT_TRUE(released);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.err.starts_with(waiting + "Qt.Cupons Inseridos: ")) << run.err;
  EXPECT_EQ(stored_rows(db), rows_of_clean_run(bytes));
  const nlohmann::json report = nlohmann::json::parse(read_bytes(folder.report()));
  EXPECT_EQ(report["file"]["sha256"], sha256_hex(bytes));
  EXPECT_EQ(report["file"]["size"], bytes.size());
  expect_short_read_said(run, report, std::nullopt, "after a wait");
}

// A log that cannot be written is a failed run, not a concluded one.
TEST(ConsoleFault, LogOnAFullDisk) {
  TestDatabase db;
  ConsoleFolder folder(db.name(), db.server().port);
  std::ofstream(folder.input(), std::ios::binary) << generated_mfd(11, 1000);
  folder.send_output_to("/dev/full");
  const ConsoleRun run = folder.run(db.server().password);
  EXPECT_EQ(run.status, 1);
  // The first batch was stored before its log was refused: the message says so.
  const std::string coupons = db.scalar("SELECT count(*) FROM sys_cupom_doc");
  const std::string items = db.scalar("SELECT count(*) FROM sys_cupom_pro");
  EXPECT_TRUE(run.err.starts_with(
      "Cannot write the log to standard output. No space left on device. Lines 1 to "))
      << run.err;
  EXPECT_NE(run.err.find(" were committed all the same: " + coupons + " coupons and " + items +
                         " items inserted.\ncod. produto: "),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("concluída"), std::string::npos) << run.err;
}

// SIGINT and SIGTERM end the run with one line saying after which line, and the status a shell
// expects; what was committed stays, nothing is doubled, and the next run brings in the rest.
TEST(ConsoleFault, InterruptedBySignal) {
  const std::string bytes = generated_mfd(21, 6000);
  const StoredRows clean = rows_of_clean_run(bytes);
  for (const int signal : {SIGINT, SIGTERM}) {
    const std::string name = signal == SIGINT ? "SIGINT" : "SIGTERM";
    TestDatabase db;
    // Batches well inside the file, so that the signal comes while the run is under way: a run
    // sends the inserts of up to eight batches ahead of the lines it shows.
    const ConsoleFolder folder(db.name(), db.server().port, 100);
    std::ofstream(folder.input(), std::ios::binary) << bytes;
    const pid_t child = folder.start(db.server().password);
    bool sent = false;
    const ConsoleRun run = folder.finish(child, [&](const std::string& out) {
      if (!sent && count_lines_of(out) >= 300) sent = ::kill(child, signal) == 0;
    });
    ASSERT_TRUE(sent) << name;
    EXPECT_EQ(run.status, 128 + signal) << name << ": " << run.err;
    const std::string prefix = "Interrupted by " + name + " after line ";
    ASSERT_TRUE(run.err.starts_with(prefix)) << name << ": " << run.err;
    const std::int64_t after = std::stoll(run.err.substr(prefix.size()));
    EXPECT_GE(after, 300) << name;
    EXPECT_LT(after, 6000) << name;
    EXPECT_EQ(doubled_rows(db), 0) << name;
    EXPECT_EQ(rows_not_in(stored_rows(db), clean), StoredRows{}) << name;
    EXPECT_EQ(folder.run(db.server().password).status, 0) << name;
    EXPECT_EQ(stored_rows(db), clean) << name;
  }
}

// What a console run told it inserted, from its summary.
struct Told {
  std::int64_t lines = -1, coupons = -1, items = -1;
};

Told told_in(const std::string& err) {
  const auto after = [&err](const std::string& label, const std::string& then) -> std::int64_t {
    const std::size_t at = err.find(label);
    if (at == std::string::npos) return -1;
    const std::size_t figure = err.find(then, at);
    return figure == std::string::npos ? -1 : std::stoll(err.substr(figure + then.size()));
  };
  return {after("Lines read: ", "Lines read: "), after("Coupons read: ", "inserted "),
          after("Items read: ", "inserted ")};
}

// A signal while the run waits for a look-up that goes before an insert already on its way:
// the server may still carry that insert out after the cancel, so the run waits for its answer
// and tells what it stored. The look-up is held by a lock of the items' table, taken while the
// run goes on and given back soon after the signal; rounds until the look-up is what waits.
TEST(ConsoleFault, InterruptedWhileALookUpWaitsTellsWhatTheInsertBehindItStored) {
  const std::string bytes = generated_mfd(27, 12000);
  int rounds_with_a_look_up_waiting = 0;
  for (int round = 0; round < 6 && rounds_with_a_look_up_waiting < 3; ++round) {
    TestDatabase db;
    const ConsoleFolder folder(db.name(), db.server().port, 200);
    std::ofstream(folder.input(), std::ios::binary) << bytes;
    const pid_t child = folder.start(db.server().password);
    std::optional<TableLock> lock;
    std::int64_t lock_at = 200 + 400 * round;
    bool signalled = false;
    const ConsoleRun run = folder.finish(child, [&](const std::string& out) {
      if (signalled || count_lines_of(out) < lock_at) return;
      if (!lock) lock.emplace(db, "sys_cupom_pro", "ACCESS EXCLUSIVE");
      const std::vector<std::string> waiting = statements_waiting_for_a_lock(db);
      if (waiting.empty()) return;
      if (!waiting.front().starts_with("WITH k AS")) {  // not the look-up: another time
        lock.reset();
        lock_at = count_lines_of(out) + 400;
        return;
      }
      signalled = ::kill(child, SIGTERM) == 0;
      lock->release_after(0.5);
    });
    lock.reset();
    if (!signalled) continue;
    // What the server does after the run has gone is done once its session has ended too.
    for (int wait = 0; wait < 1000 && db.scalar("SELECT count(*) FROM pg_stat_activity WHERE "
                                                "datname = current_database() AND pid <> "
                                                "pg_backend_pid()") != "0";
         ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ++rounds_with_a_look_up_waiting;
    EXPECT_EQ(run.status, 143) << round << ": " << run.err;
    const Told told = told_in(run.err);
    EXPECT_EQ(told.coupons, std::stoll(db.scalar("SELECT count(*) FROM sys_cupom_doc")))
        << round << ": " << run.err;
    EXPECT_EQ(told.items, std::stoll(db.scalar("SELECT count(*) FROM sys_cupom_pro")))
        << round << ": " << run.err;
    EXPECT_TRUE(run.err.starts_with("Interrupted by SIGTERM after line " +
                                    std::to_string(told.lines) + "\n"))
        << round << ": " << run.err;
  }
  EXPECT_GT(rounds_with_a_look_up_waiting, 0);
}

// The table held, every statement on it waiting, from before the program starts to after the
// answer time-out (15 s): the settings' answer comes in time, the first statement waits the
// lock out, and the run concludes.
TEST(ConsoleFault, TableLockedBeforeTheRunLongerThanTheAnswerTimeOut) {
  TestDatabase db;
  const ConsoleFolder folder(db.name(), db.server().port);
  const std::string bytes = generated_mfd(24, 200);
  std::ofstream(folder.input(), std::ios::binary) << bytes;
  ConsoleRun run;
  {
    TableLock lock(db, "sys_cupom_doc", "ACCESS EXCLUSIVE");
    lock.release_after(16.5);
    run = folder.run(db.server().password);
  }
  expect_clean_ending(run, folder, "table locked");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(stored_rows(db), rows_of_clean_run(bytes));
}

// Interrupted while an insert waits for a locked table: the statement is cancelled before the
// program leaves it, so the server does not carry it out once the lock is gone.
TEST(ConsoleFault, InterruptedWhileAStatementWaitsLeavesNothingBehind) {
  TestDatabase db;
  const ConsoleFolder folder(db.name(), db.server().port);
  std::ofstream(folder.input(), std::ios::binary) << generated_mfd(23, 200);
  {
    TableLock lock(db);
    lock.release_after(3);
    const pid_t child = folder.start(db.server().password);
    bool sent = false;
    const ConsoleRun run = folder.finish(child, [&](const std::string&) {
      if (!sent && a_session_waits_for_a_lock(db)) sent = ::kill(child, SIGINT) == 0;
    });
    ASSERT_TRUE(sent);
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_EQ(without_summary(run.err), "Interrupted by SIGINT after line 0\n");
  }
  EXPECT_EQ(db.scalar("SELECT count(*) FROM sys_cupom_doc"), "0");
}

}  // namespace
}  // namespace tarvelo::testing
