// Bad input files, end to end through the run: each run ends normally or with a clear
// message, a record whose statement failed leaves no row (the tables hold exactly what the
// lines before it leave), memory stays bounded and no text shows the password.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <random>

#include "backoffice/backoffice.h"
#include "sync/file_error.h"
#include "sync/sincroniza.h"
#include "tests/faults/bad_files.h"
#include "tests/faults/fault_support.h"
#include "tests/support/clean_run.h"
#include "tests/support/recording_host.h"
#include "tests/support/scenarios.h"
#include "tests/support/stored_rows.h"

namespace tarvelo::testing {
namespace {

enum class Expect {
  kSameAsReference,  // the outcome and the rows of a clean run over the reference bytes
  kAnyEnding,        // concluded, or failed at a line whose record then left no row
  kGrows,            // concluded, with the rows of the first part at least and the whole at most
};

// The contents are functions, so the large strings are made when a test runs and not when the
// suite is registered.
struct BadFile {
  const char* name;
  std::function<std::string()> bytes;
  Expect expect;
  std::function<std::string()> reference = nullptr;
  std::function<std::string()> appended = nullptr;  // written at the end while the run reads
};

// googletest finds this by argument-dependent lookup and shows the name in its messages.
void PrintTo(const BadFile& bad, std::ostream* out) { *out << bad.name; }

class BadFileRun : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadFileRun, EndsNormallyOrWithAClearMessageAndAFailedRecordLeavesNoRow) {
  const BadFile& bad = GetParam();
  const std::string bytes = bad.bytes();
  TestDatabase db;
  TempDir folder;
  SyncRequest request{.company_code = "1"};
  request.input_file = folder.write("MFD.txt", bytes);
  BackOffice back_office(db.settings());
  back_office.conecta(db.server().host, db.server().password);

  RecordingHost host;
  std::string appended = bad.appended ? bad.appended() : std::string();
  host.on_pending = [&](std::int64_t lines) {
    if (appended.empty() || lines % 10 != 0) return;
    const std::string piece = first_lines(appended, 200);
    std::ofstream(request.input_file, std::ios::binary | std::ios::app) << piece;
    appended.erase(0, piece.size());
  };
  const SyncOutcome outcome = sincroniza(host, back_office, request);
  std::cout << bad.name << ": " << host.position << " lines read, "
            << (host.informations.empty() ? "" : host.informations[0]) << '\n';

  ASSERT_NE(outcome, SyncOutcome::kCompanyMissing);
  ASSERT_EQ(host.informations.size(), 1u);
  if (outcome == SyncOutcome::kFailed) {
    EXPECT_NE(host.informations[0], "") << "a failure without a message";
    EXPECT_EQ(host.messages,
              std::vector<std::string>{"cod. produto: " + last_product_code(host.log)});
  } else {
    EXPECT_EQ(host.informations[0], "Sincronização concluída !");
  }
  EXPECT_EQ(doubled_rows(db), 0);
  const StoredRows rows = stored_rows(db);
  switch (bad.expect) {
    case Expect::kSameAsReference: {
      TestDatabase reference_db;
      RecordingHost reference_host;
      EXPECT_EQ(outcome, clean_run(reference_db, bad.reference(), reference_host));
      EXPECT_EQ(rows, stored_rows(reference_db));
      break;
    }
    case Expect::kAnyEnding:
      if (outcome == SyncOutcome::kFailed) {
        EXPECT_EQ(rows, rows_of_clean_run(first_lines(bytes, host.position)));
      }
      break;
    case Expect::kGrows:
      EXPECT_EQ(outcome, SyncOutcome::kConcluded);
      EXPECT_EQ(rows_not_in(rows_of_clean_run(bytes), rows), StoredRows{});
      EXPECT_EQ(rows_not_in(rows, rows_of_clean_run(bytes + bad.appended())), StoredRows{});
      break;
  }
  EXPECT_FALSE(shows_secret(host.everything_shown()));
}

const std::string kNothing;

// Some cases put first_coupon() in front. After a UTF-8 mark that line is the one spoilt, so the
// reference is the rest without it. With CR alone the whole file is a single line, and only the
// coupon at its head is expected. The names become part of the test names, so they keep to
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, BadFileRun,
    ::testing::Values(
        BadFile{"random_bytes", [] { return random_bytes(1 << 20); }, Expect::kAnyEnding},
        BadFile{"nul_bytes_only", [] { return std::string(1 << 16, '\0'); },
                Expect::kSameAsReference, [] { return kNothing; }},
        BadFile{"nul_bytes_inside_records", [] { return with_nul_every(generated(), 997); },
                Expect::kAnyEnding},
        BadFile{"utf16_with_mark", [] { return utf16le_of(utf8_of(generated())); },
                Expect::kSameAsReference, [] { return kNothing; }},
        BadFile{"utf8_with_mark",
                [] { return "\xEF\xBB\xBF" + first_coupon() + "\r\n" + utf8_of(generated()); },
                Expect::kSameAsReference, [] { return utf8_of(generated()); }},
        BadFile{"cut_inside_a_coupon_date", [] { return cut_inside(generated(), "E14", 100, 62); },
                Expect::kAnyEnding},
        BadFile{"cut_inside_an_item", [] { return cut_inside(generated(), "E15", 900, 100); },
                Expect::kAnyEnding},
        BadFile{"cr_only_line_ends",
                [] { return replaced(first_coupon() + "\r\n" + generated(), "\r\n", "\r"); },
                Expect::kSameAsReference, [] { return first_coupon(); }},
        BadFile{"grows_while_read", [] { return first_lines(generated(), kGeneratedLines / 2); },
                Expect::kGrows, nullptr,
                [] {
                  // Starts where the first half ends, so both parts joined give generated() again.
                  return generated().substr(first_lines(generated(), kGeneratedLines / 2).size());
                }}),
    [](const auto& info) { return std::string(info.param.name); });

// What a run in a child process ended with, and the most memory the child held.
struct ChildRun {
  std::string ending;  // "concluded", "failed: <message>" or "thrown: <message>"
  long max_rss_kb = 0;
};

// Runs sincroniza over file in a child process, as the user nobody when as_nobody.
ChildRun run_in_child(const TestDatabase& db, const std::filesystem::path& file, bool as_nobody) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    std::string ending;
    try {
      const passwd* nobody = getpwnam("nobody");
      if (as_nobody &&
          (nobody == nullptr || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)) {
        throw std::runtime_error("cannot become nobody");
      }
      BackOffice back_office(db.settings());
      back_office.conecta(db.server().host, db.server().password);
      RecordingHost host;
      SyncRequest request{.company_code = "1"};
      request.input_file = file;
      const SyncOutcome outcome = sincroniza(host, back_office, request);
      ending = outcome == SyncOutcome::kConcluded ? "concluded" : "failed: " + host.informations[0];
    } catch (const std::exception& error) {
      ending = std::string("thrown: ") + error.what();
    }
    const bool written =
        write(pipe_fds[1], ending.data(), ending.size()) == static_cast<ssize_t>(ending.size());
    _exit(written ? 0 : 1);
  }
  close(pipe_fds[1]);
  ChildRun run;
  char buffer[4096];
  for (ssize_t got; (got = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    run.ending.append(buffer, got);
  close(pipe_fds[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  run.max_rss_kb = usage.ru_maxrss;
  return run;
}

// The "thrown: " comes from run_in_child: the error leaves sincroniza as an exception, not as a
// dialog.
std::string cannot_open(const std::filesystem::path& file, const std::string& reason) {
  return "thrown: Cannot open file \"" + file.string() + "\". " + reason;
}

TEST(BadFile, FolderNamedMfdTxtFailsTheCountWithTheOpenMessage) {
  TestDatabase db;
  TempDir folder;
  const auto file = folder.path() / "MFD.txt";
  std::filesystem::create_directory(file);
  const ChildRun run = run_in_child(db, file, false);
  EXPECT_EQ(run.ending, cannot_open(file, "Is a directory"));
  EXPECT_FALSE(shows_secret(run.ending));
}

TEST(BadFile, FileWithoutReadPermissionFailsTheCountWithTheOpenMessage) {
  TestDatabase db;
  TempDir folder;
  const auto file = folder.write("MFD.txt", generated());
  // Others may still pass through the folder, so the refusal comes from the file itself and not
  // from the folder, whose error would have the same words.
  std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all |
                                                  std::filesystem::perms::group_exec |
                                                  std::filesystem::perms::others_exec);
  std::filesystem::permissions(file, std::filesystem::perms::none);
  // root reads whatever the permissions say: the run goes as a normal user
  const ChildRun run = run_in_child(db, file, geteuid() == 0);
  EXPECT_EQ(run.ending, cannot_open(file, "Permission denied"));
  EXPECT_FALSE(shows_secret(run.ending));
  // The run ended before any coupon was stored.
  EXPECT_EQ(db.scalar("SELECT count(*) FROM sys_cupom_doc"), "0");
}

TEST(BadFile, SingleLineOf50MegabytesIsReadInBoundedMemory) {
  TestDatabase db;
  TempDir folder;
  // 50 << 20 is 52,428,800 digits after the type, with no line end at all.
  const auto file = folder.write("MFD.txt", "E14" + std::string(50 << 20, '1'));
  const ChildRun run = run_in_child(db, file, false);
  std::cout << "largest resident set of a run over a line of 50 MB: " << run.max_rss_kb / 1024
            << " MB\n";
  EXPECT_EQ(run.ending, "concluded");
  EXPECT_FALSE(shows_secret(run.ending));
  // The limit is 400 MB for the whole process, in the kilobytes of max_rss_kb.
  EXPECT_LT(run.max_rss_kb, 400 * 1024);
  // However long, the line still counts as one coupon and is stored.
  EXPECT_EQ(db.scalar("SELECT count(*) FROM sys_cupom_doc"), "1");
}

}  // namespace
}  // namespace tarvelo::testing
