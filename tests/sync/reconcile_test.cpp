// The reconcile against the private server through a recording host: a change that another
// session commits to several rows while it goes on is seen whole or not at all, never in part;
// a coupon's items spread over batches, or over the file, give no difference that is none; files
// that runs brought in agree with the tables.
#include "sync/reconcile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "backoffice/database_error.h"
#include "mfd/decoder.h"
#include "tests/support/mfd_lines.h"
#include "tests/support/other_schema.h"
#include "tests/support/recording_host.h"
#include "tests/support/scenarios.h"
#include "tests/support/shown_run.h"
#include "tests/support/test_server.h"

namespace tarvelo::testing {
namespace {

constexpr int kCoupons = 40;

// kCoupons coupons, then two items of each, as a printer writes them; with `scattered`, each
// coupon's second item at the end of the file.
std::string printed_file(bool scattered = false) {
  std::vector<std::string> firsts, seconds;
  std::string text;
  for (int c = 1; c <= kCoupons; ++c) text += e14_line({.coo = digits(c, 6)}) + "\n";
  for (int c = 1; c <= kCoupons; ++c) {
    firsts.push_back(e15_line({.coo = digits(c, 6), .item = "001"}) + "\n");
    seconds.push_back(e15_line({.coo = digits(c, 6), .item = "002"}) + "\n");
  }
  for (int c = 0; c < kCoupons; ++c) {
    text += firsts[c];
    if (!scattered) text += seconds[c];
  }
  if (scattered) {
    for (const std::string& line : seconds) text += line;
  }
  return text;
}

struct Reconciled {
  ReconcileCounts counts;
  std::vector<Difference> differences;
};

// The reconcile of `bytes` for the company "1", as run_file runs them, in batches of `batch`
// records; `on_pending` is called at every round of the host's pending messages.
Reconciled reconciled(const TestDatabase& db, const std::string& bytes, std::int64_t batch,
                      const std::function<void(std::int64_t)>& on_pending = {}) {
  TempDir folder;
  RecordingHost host;
  host.on_pending = on_pending;
  BackOffice back_office(db.settings());
  back_office.conecta(db.server().host, db.server().password);
  Reconciled result;
  const ReconcileRequest request{
      .company_code = "1",
      .input_file = folder.write("MFD.txt", bytes),
      .batch = batch,
      .difference = [&result](const Difference& d) { result.differences.push_back(d); },
      .counts = &result.counts};
  EXPECT_EQ(reconcile(host, back_office, request), ReconcileOutcome::kCompared);
  return result;
}

constexpr const char* kChange =
    "UPDATE sys_cupom_doc SET dcf_valor_entrada = dcf_valor_entrada + 1; "
    "UPDATE sys_cupom_pro SET pcf_quantidade = 7";
constexpr std::int64_t kChanged = kCoupons + 2 * kCoupons;

TEST(ReconcileSnapshot, AChangeCommittedDuringTheReconcileIsNotSeen) {
  TestDatabase db;
  run_file(db, printed_file());
  bool changed = false;
  const Reconciled r = reconciled(db, printed_file(), 5, [&](std::int64_t lines) {
    // Once the reconcile has compared its first line, and has read one batch ahead.
    if (lines == 1 && !changed) {
      changed = true;
      db.exec(kChange);
    }
  });
  EXPECT_TRUE(changed);
  EXPECT_EQ(r.counts.differences(), 0) << r.differences.front().cupom;
  EXPECT_EQ(r.counts.lines, 3 * kCoupons);
}

TEST(ReconcileSnapshot, AChangeCommittedBeforeItsFirstReadIsSeenWhole) {
  TestDatabase db;
  run_file(db, printed_file());
  // An older copy's run holds the tables while the change is made, and ends.
  BackOffice other(db.settings());
  other.conecta(db.server().host, db.server().password);
  ASSERT_TRUE(other.locks().try_run_lock());
  bool changed = false;
  const Reconciled r = reconciled(db, printed_file(), 5, [&](std::int64_t) {
    if (!changed) {
      changed = true;
      db.exec(kChange);
      other.locks().release_run_lock();
    }
  });
  EXPECT_TRUE(changed);
  EXPECT_EQ(r.counts.differences(), kChanged);
  EXPECT_EQ(r.counts.by_kind[static_cast<std::size_t>(DifferenceKind::kCouponDiffers)], kCoupons);
  EXPECT_EQ(r.counts.columns.at("pcf_quantidade"), 2 * kCoupons);
}

// Items of a coupon in several batches, and far apart in the file: each stored item is named by
// some line, so none is told as one the file does not hold; one that no line names is.
TEST(ReconcileItems, ACouponsItemsAreComparedWholeWhereverTheyStand) {
  TestDatabase db;
  run_file(db, printed_file());
  for (const bool scattered : {false, true}) {
    for (const std::int64_t batch : {1, 3, 5, 10000}) {
      SCOPED_TRACE(std::to_string(batch) + (scattered ? " scattered" : ""));
      EXPECT_EQ(reconciled(db, printed_file(scattered), batch).counts.differences(), 0);
    }
  }
  db.exec(
      "INSERT INTO sys_cupom_pro (pcf_numero, pcf_item, pcf_cod_produto) SELECT dcf_numero, "
      "3, 1 FROM sys_cupom_doc WHERE dcf_numero_cupom IN (7, 8)");
  for (const bool scattered : {false, true}) {
    for (const std::int64_t batch : {1, 3, 10000}) {
      SCOPED_TRACE(std::to_string(batch) + (scattered ? " scattered" : ""));
      const Reconciled r = reconciled(db, printed_file(scattered), batch);
      ASSERT_EQ(r.counts.differences(), 2);
      EXPECT_EQ(r.differences[0].kind, DifferenceKind::kItemNotInFile);
      EXPECT_EQ(r.differences[0].cupom + "/" + r.differences[0].item, "7/3");
      EXPECT_EQ(r.differences[1].cupom + "/" + r.differences[1].item, "8/3");
    }
  }
}

// A reconcile that fails part way, at a coupon number that is none in its first batch or in one
// sent while the batch before is on its way, leaves the session out of its read-only
// transaction: a run on the same session then inserts.
TEST(ReconcileFailure, LeavesTheSessionOutOfItsTransaction) {
  for (const int refused : {1, 12}) {
    SCOPED_TRACE(refused);
    TestDatabase db;
    BackOffice back_office(db.settings());
    back_office.conecta(db.server().host, db.server().password);
    std::string bytes;
    for (int c = 1; c <= kCoupons; ++c) {
      bytes += e14_line({.coo = c == refused ? "0000X1" : digits(c, 6)}) + "\n";
    }
    TempDir folder;
    RecordingHost host;
    const ReconcileRequest request{
        .company_code = "1", .input_file = folder.write("MFD.txt", bytes), .batch = 5};
    EXPECT_THROW(reconcile(host, back_office, request), StatementRefused);
    const Shown run = run_file(back_office, e14_line({.coo = "000900"}) + "\n");
    EXPECT_EQ(run.outcome, SyncOutcome::kConcluded) << run.informations.back();
    EXPECT_EQ(run.counts.coupons_inserted, 1);
  }
}

// Files as printers and operators leave them (coupons repeated, dropped, moved after their
// items), brought in by two runs, on both schemas: what the reconcile finds missing is what a dry
// run then would insert or leave out for its coupon, and nothing else differs.
TEST(ReconcileAgrees, WithWhatRunsBroughtIn) {
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    for (const bool other_schema : {false, true}) {
      SCOPED_TRACE(std::to_string(seed) + (other_schema ? " other" : " own"));
      TestDatabase db;
      if (other_schema) db.exec(kOtherSchema);
      const std::string bytes = scrambled(seed, 3000);
      run_file(db, bytes);
      run_file(db, bytes);
      const RunCounts foreseen = run_file(db, bytes, {.dry_run = true}).counts;
      const Reconciled r = reconciled(db, bytes, 1000);
      std::map<MissingItemReason, std::int64_t> missing;
      for (const Difference& d : r.differences) ++missing[d.reason];
      EXPECT_EQ(missing[MissingItemReason::kWouldInsert], foreseen.items_inserted);
      EXPECT_EQ(missing[MissingItemReason::kCouponNotStored], foreseen.items_coupon_not_stored);
      EXPECT_EQ(missing[MissingItemReason::kCouponStoredTwice], foreseen.items_coupon_stored_twice);
      EXPECT_EQ(r.counts.by_kind[static_cast<std::size_t>(DifferenceKind::kCouponMissing)],
                foreseen.coupons_inserted);
      EXPECT_EQ(r.counts.differences(),
                r.counts.by_kind[static_cast<std::size_t>(DifferenceKind::kItemMissing)] +
                    foreseen.coupons_inserted);
      EXPECT_GT(foreseen.items_coupon_not_stored, 0);
      EXPECT_EQ(r.counts.items, foreseen.items_read());
    }
  }
}

}  // namespace
}  // namespace tarvelo::testing
