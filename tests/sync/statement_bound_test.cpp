// The server's statement_timeout met by a batch's statements, which take longer the more rows
// they carry: the batch is done again in halves, down to what gets through, by the real run and
// the dry run alike, so that both do what the one-statement run does and the dry run foretells
// the real run, in a few statements rather than one a record.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "sync/run_counts.h"
#include "sync/sincroniza.h"
#include "tests/support/mfd_lines.h"
#include "tests/support/shown_run.h"
#include "tests/support/stored_rows.h"
#include "tests/support/test_server.h"

namespace tarvelo::testing {
namespace {

constexpr int kCoupons = 200;
constexpr std::int64_t kBatch = 100;

// Every coupon's dcf_obs passes a check of its domain that takes a couple of milliseconds, in
// the insert and in the dry run's try of its values alike: a statement of a whole batch meets a
// bound that one of a quarter of it does not.
void slow_by_the_row(const TestDatabase& db) {
  db.exec(
      "CREATE FUNCTION slow_true(text) RETURNS boolean LANGUAGE plpgsql AS "
      "$$BEGIN PERFORM pg_sleep(0.002); RETURN true; END$$; "
      "CREATE DOMAIN slow_obs AS varchar(200) CHECK (slow_true(VALUE)); "
      "ALTER TABLE sys_cupom_doc ALTER dcf_obs TYPE slow_obs");
}

std::string coupons_and_items() {
  std::string bytes;
  for (int n = 1; n <= kCoupons; ++n) {
    const std::string coo = std::to_string(100000 + n);
    bytes += e14_line({.coo = coo}) + "\r\n";
    bytes += e15_line({.coo = coo, .item = "001"}) + "\r\n";
  }
  return bytes;
}

Shown run(const TestDatabase& db, const std::string& bytes, std::int64_t batch, bool dry_run,
          std::chrono::milliseconds bound) {
  ConnectionSettings settings = db.settings();
  settings.statement_timeout = bound;
  BackOffice back_office(settings);
  back_office.conecta(db.server().host, db.server().password);
  return run_file(back_office, bytes, {.batch = batch, .dry_run = dry_run});
}

// The transactions that stored the coupons: rows stored together share their xmin.
long storing_transactions(const TestDatabase& db) {
  return std::stol(db.scalar("SELECT count(DISTINCT xmin::text) FROM sys_cupom_doc"));
}

TEST(StatementBound, ABatchThatMeetsItIsDoneInHalvesByTheRealAndTheDryRun) {
  const std::string bytes = coupons_and_items();
  TestDatabase reference_db;
  slow_by_the_row(reference_db);
  const Shown reference = run(reference_db, bytes, 1, false, std::chrono::milliseconds(0));
  ASSERT_EQ(reference.outcome, SyncOutcome::kConcluded);

  TestDatabase db;
  slow_by_the_row(db);
  const auto bound = std::chrono::milliseconds(80);
  const Shown foreseen = run(db, bytes, kBatch, true, bound);
  EXPECT_EQ(foreseen.outcome, SyncOutcome::kConcluded);
  EXPECT_EQ(foreseen.counts.coupons_inserted, kCoupons);
  EXPECT_TRUE(foreseen.counts.foreseen_exactly);
  EXPECT_EQ(foreseen.log, reference.log);

  const Shown real = run(db, bytes, kBatch, false, bound);
  EXPECT_EQ(real.outcome, SyncOutcome::kConcluded);
  EXPECT_EQ(real.informations, reference.informations);
  EXPECT_EQ(real.log, reference.log);
  RunCounts told = real.counts;
  told.foreseen_exactly = foreseen.counts.foreseen_exactly;
  EXPECT_EQ(told, foreseen.counts);
  EXPECT_EQ(stored_rows(db), stored_rows(reference_db));
  // One statement at a time would store each coupon on its own.
  EXPECT_LT(storing_transactions(db), kCoupons / 4);
}

}  // namespace
}  // namespace tarvelo::testing
