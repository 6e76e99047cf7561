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
#include <sstream>
#include <thread>

#include "backoffice/backoffice.h"
#include "tests/faults/bad_files.h"
#include "tests/faults/fault_support.h"
#include "tests/faults/tcp_relay.h"
#include "tests/support/clean_run.h"
#include "tests/support/mfd_generator.h"
#include "tests/support/stored_rows.h"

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
      const std::string program = (folder_.path() / "tarvelo-sync").string();
      execl(program.c_str(), program.c_str(), "--empresa", "1", static_cast<char*>(nullptr));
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

struct BadInput {
  const char* name;
  std::function<std::string()> bytes;
};

void PrintTo(const BadInput& input, std::ostream* out) { *out << input.name; }

class ConsoleBadFile : public ::testing::TestWithParam<BadInput> {};

TEST_P(ConsoleBadFile, EndsWithStatusAndMessageAndShowsNoPassword) {
  PrivateServer server;
  server.set_password(std::string(kSecret));
  TestDatabase db(server.address());
  ConsoleFolder folder(db.name(), server.address().port);
  std::ofstream(folder.input(), std::ios::binary) << GetParam().bytes();
  const ConsoleRun run = folder.run(std::string(kSecret));
  expect_clean_ending(run, folder, GetParam().name);
  EXPECT_LT(run.max_rss_kb, 400 * 1024) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ConsoleBadFile,
    ::testing::Values(
        BadInput{"random_bytes", [] { return random_bytes(1 << 20); }},
        BadInput{"nul_bytes_only", [] { return std::string(1 << 16, '\0'); }},
        BadInput{"nul_bytes_inside_records", [] { return with_nul_every(generated(), 997); }},
        BadInput{"line_of_50_megabytes", [] { return "E14" + std::string(50 << 20, '1'); }},
        BadInput{"utf16_with_mark", [] { return utf16le_of(utf8_of(generated())); }},
        BadInput{"utf8_with_mark",
                 [] { return "\xEF\xBB\xBF" + first_coupon() + "\r\n" + utf8_of(generated()); }},
        BadInput{"cut_inside_a_coupon_date",
                 [] { return cut_inside(generated(), "E14", 100, 62); }},
        BadInput{"cut_inside_an_item", [] { return cut_inside(generated(), "E15", 900, 100); }},
        BadInput{"cr_only_line_ends",
                 [] { return replaced(first_coupon() + "\r\n" + generated(), "\r\n", "\r"); }}),
    [](const auto& info) { return std::string(info.param.name); });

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
// and goes on once it is free.
TEST(ConsoleRunLock, WaitsForAnotherRunAndSaysWhere) {
  TestDatabase db;
  BackOffice other(db.settings());
  other.conecta("127.0.0.1", db.server().password);
  ASSERT_TRUE(other.try_run_lock());
  const std::string bytes = generated_mfd(5, 200);
  const ConsoleFolder folder(db.name(), db.server().port);
  std::ofstream(folder.input(), std::ios::binary) << bytes;
  const std::string waiting = "Waiting for another run on server 127.0.0.1 port " +
                              std::to_string(db.server().port) + ", database " + db.name() +
                              " to end\n";
  bool released = false;
  const ConsoleRun run = folder.run(db.server().password, false, [&](const std::string& out) {
    if (released || folder.err_so_far() != waiting) return;
    EXPECT_EQ(out, "");
    other.release_run_lock();
    released = true;
  });
  EXPECT_TRUE(released);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.err.starts_with(waiting + "Qt.Cupons Inseridos: ")) << run.err;
  EXPECT_EQ(stored_rows(db), rows_of_clean_run(bytes));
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
  EXPECT_NE(run.err.find(" were stored all the same: " + coupons + " coupons and " + items +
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
    EXPECT_TRUE(rows_within(stored_rows(db), clean)) << name;
    EXPECT_EQ(folder.run(db.server().password).status, 0) << name;
    EXPECT_EQ(stored_rows(db), clean) << name;
  }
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
    const TableLocker locker(db, 16.5, TableLocker::Mode::kAccessExclusive);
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
    const TableLocker locker(db, 3);
    const pid_t child = folder.start(db.server().password);
    bool sent = false;
    const ConsoleRun run = folder.finish(child, [&](const std::string&) {
      if (!sent && a_statement_waits_for_a_lock(db)) sent = ::kill(child, SIGINT) == 0;
    });
    ASSERT_TRUE(sent);
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_EQ(without_summary(run.err), "Interrupted by SIGINT after line 0\n");
  }
  EXPECT_EQ(db.scalar("SELECT count(*) FROM sys_cupom_doc"), "0");
}

}  // namespace
}  // namespace tarvelo::testing
