// A table that another session keeps locked for longer than any answer time-out, from before the
// run or from during it: the run waits it out and stores everything once; with a statement
// time-out asked for, the server ends the waiting statements, of the batch and of its halves down
// to one record, which leaves nothing behind, and a later run brings in the rest once.
#include <gtest/gtest.h>

#include <chrono>

#include "backoffice/backoffice.h"
#include "sync/sincroniza.h"
#include "tests/faults/fault_support.h"
#include "tests/support/clean_run.h"
#include "tests/support/mfd_generator.h"
#include "tests/support/recording_host.h"
#include "tests/support/scenarios.h"
#include "tests/support/stored_rows.h"
#include "tests/support/table_lock.h"

namespace tarvelo::testing {
namespace {

struct LockedRun {
  SyncOutcome outcome;
  RecordingHost host;
};

LockedRun run_against_lock(const TestDatabase& db, BackOffice& back_office,
                           const std::string& bytes, double seconds = 1.5) {
  TempDir folder;
  SyncRequest request{.company_code = "1"};
  request.input_file = folder.write("MFD.txt", bytes);
  LockedRun run{SyncOutcome::kFailed, {}};
  TableLock lock(db);
  lock.release_after(seconds);
  run.outcome = sincroniza(run.host, back_office, request);
  return run;
}

TEST(LockedTable, IsWaitedOutLongerThanTheAnswerTimeOut) {
  const std::string bytes = generated_mfd(3, 300);
  TestDatabase db;
  ConnectionSettings settings = db.settings();
  settings.answer_timeout = std::chrono::milliseconds(200);
  BackOffice back_office(settings);
  ASSERT_TRUE(back_office.conecta(db.server().host, db.server().password));

  LockedRun run = run_against_lock(db, back_office, bytes);
  EXPECT_EQ(run.outcome, SyncOutcome::kConcluded);
  EXPECT_TRUE(run.host.messages.empty()) << run.host.everything_shown();
  EXPECT_EQ(doubled_rows(db), 0);
  EXPECT_EQ(stored_rows(db), rows_of_clean_run(bytes));
}

// Held before the run's first contact, in a mode that makes even its first statement wait: the
// answer time-out bounds the log-in and the settings' answer, not the statements behind them,
// whether the settings went on their own (the window) or ride ahead of the first statement (the
// console).
TEST(LockedTable, HeldBeforeTheRunStartsIsWaitedOut) {
  const std::string bytes = generated_mfd(4, 300);
  const StoredRows clean = rows_of_clean_run(bytes);
  for (const bool window : {false, true}) {
    TestDatabase db;
    ConnectionSettings settings = db.settings();
    settings.answer_timeout = std::chrono::milliseconds(200);
    BackOffice back_office(settings);
    TempDir folder;
    const SyncRequest request{
        .company_code = "1", .input_file = folder.write("MFD.txt", bytes), .keep_session = window};
    RecordingHost host;
    SyncOutcome outcome = SyncOutcome::kFailed;
    {
      TableLock lock(db, "sys_cupom_doc", "ACCESS EXCLUSIVE");
      lock.release_after(1.5);
      if (window) {
        ASSERT_TRUE(back_office.conecta(db.server().host, db.server().password));
      } else {
        ASSERT_TRUE(back_office.log_in(db.server().host, db.server().password));
      }
      outcome = sincroniza(host, back_office, request);
    }
    EXPECT_EQ(outcome, SyncOutcome::kConcluded) << window << ": " << host.everything_shown();
    EXPECT_EQ(doubled_rows(db), 0) << window;
    EXPECT_EQ(stored_rows(db), clean) << window;
  }
}

TEST(LockedTable, StatementTimeOutIsTheServersAndLeavesNothingHalfDone) {
  const std::string bytes = generated_mfd(3, 300);
  TestDatabase db;
  ConnectionSettings settings = db.settings();
  settings.statement_timeout = std::chrono::milliseconds(200);
  BackOffice back_office(settings);
  ASSERT_TRUE(back_office.conecta(db.server().host, db.server().password));

  // Long enough for every half down to one record to meet the bound.
  LockedRun run = run_against_lock(db, back_office, bytes, 4);
  EXPECT_EQ(run.outcome, SyncOutcome::kFailed);
  EXPECT_EQ(run.host.informations,
            std::vector<std::string>{"canceling statement due to statement timeout"});
  EXPECT_EQ(run.host.messages,
            std::vector<std::string>{"cod. produto: " + last_product_code(run.host.log)});
  EXPECT_FALSE(failing_record_stored(db, run.host.log));
  EXPECT_TRUE(back_office.connected());
  EXPECT_EQ(db.scalar("SELECT count(*) FROM sys_cupom_doc"), "0");

  RecordingHost after;
  TempDir folder;
  SyncRequest request{.company_code = "1"};
  request.input_file = folder.write("MFD.txt", bytes);
  EXPECT_EQ(sincroniza(after, back_office, request), SyncOutcome::kConcluded);
  EXPECT_EQ(doubled_rows(db), 0);
  EXPECT_EQ(stored_rows(db), rows_of_clean_run(bytes));
}

}  // namespace
}  // namespace tarvelo::testing
