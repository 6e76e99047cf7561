// What a run counts and what a dry run foresees, on random scenarios of both schemas and both
// ways of running: the counts add up to the lines handled and to the rows the tables gained,
// also up to a failing record; a dry run leaves the tables and their sequences as they were,
// holds the run's locks as the real run holds them, and shows what the real run that follows
// then shows and does.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "backoffice/series_lock.h"
#include "backoffice/statements.h"
#include "mfd/decoder.h"
#include "sync/sincroniza.h"
#include "tests/support/mfd_generator.h"
#include "tests/support/recording_host.h"
#include "tests/support/scenarios.h"
#include "tests/support/shown_run.h"
#include "tests/support/stored_rows.h"

namespace tarvelo::testing {
namespace {

// What of the file the back office refuses, and where the run meets it.
enum class Refused {
  kNothing,
  kCouponNumber,  // a coupon number that is no number: its look-up fails
  kDate,          // a date no date column takes: its insert fails
  kItemNumbers,   // item numbers that are none: the look-up of the first with an open coupon fails
  kOrphanItemNumbers,  // the same on items whose coupon is nowhere: never looked up
};

struct Scenario {
  std::uint32_t seed;
  bool other_schema;
  std::int64_t batch;
  Refused refused = Refused::kNothing;
};

std::string suffix_of(Refused refused) {
  switch (refused) {
    case Refused::kNothing:
      return "";
    case Refused::kCouponNumber:
      return "_coupon_number";
    case Refused::kDate:
      return "_date";
    case Refused::kItemNumbers:
      return "_item_numbers";
    case Refused::kOrphanItemNumbers:
      return "_orphan_item_numbers";
  }
  return "";
}

std::string name_of(const ::testing::TestParamInfo<Scenario>& info) {
  return "seed" + std::to_string(info.param.seed) + (info.param.other_schema ? "_other" : "_own") +
         "_batch" + std::to_string(info.param.batch) + suffix_of(info.param.refused);
}

void PrintTo(const Scenario& s, std::ostream* out) {
  *out << "seed " << s.seed << (s.other_schema ? " other" : " own") << " batch " << s.batch
       << suffix_of(s.refused);
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line;
  return out;
}

// The coupon line halfway through the file given a number that is none.
std::string with_refused_coupon_number(const std::string& bytes) {
  std::vector<std::string> lines = split_lines(bytes);
  std::vector<std::size_t> coupons;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with("E14")) coupons.push_back(i);
  }
  lines[coupons[coupons.size() / 2]].replace(52, 6, "00A001");
  return joined(lines);
}

// Every 40th item line given a number that is none; with `orphan`, also a coupon that no line
// and no row has.
std::string with_refused_item_numbers(const std::string& bytes, bool orphan) {
  std::vector<std::string> lines = split_lines(bytes);
  std::size_t items = 0;
  for (std::string& line : lines) {
    if (!line.starts_with("E15") || items++ % 40 != 0) continue;
    line.replace(58, 3, "0A1");
    if (orphan) line.replace(46, 6, "999998");
  }
  return joined(lines);
}

std::string with_refusal(const std::string& bytes, Refused refused) {
  switch (refused) {
    case Refused::kNothing:
      return bytes;
    case Refused::kCouponNumber:
      return with_refused_coupon_number(bytes);
    case Refused::kDate:
      return with_refused_date(bytes, 0);
    case Refused::kItemNumbers:
      return with_refused_item_numbers(bytes, false);
    case Refused::kOrphanItemNumbers:
      return with_refused_item_numbers(bytes, true);
  }
  return bytes;
}

bool fails(Refused refused) {
  return refused != Refused::kNothing && refused != Refused::kOrphanItemNumbers;
}

Shown run(const TestDatabase& db, const std::string& bytes, std::int64_t batch, bool dry_run,
          const std::function<void()>& after_line = {}) {
  return run_file(db, bytes, {.batch = batch, .dry_run = dry_run, .after_line = [&](std::int64_t) {
                                if (after_line) after_line();
                              }});
}

std::int64_t rows_of(const TestDatabase& db, const std::string& table) {
  return std::stoll(db.scalar("SELECT count(*) FROM " + table));
}

// The advisory locks held in this database, each as its keys and mode.
std::set<std::string> advisory_locks(const TestDatabase& db) {
  std::set<std::string> locks;
  for (const Row& row :
       db.query("SELECT classid || ' ' || objid || ' ' || objsubid || ' ' || mode FROM pg_locks "
                "WHERE locktype = 'advisory' AND granted AND database = "
                "(SELECT oid FROM pg_database WHERE datname = current_database())")) {
    locks.insert(row[0].value_or("NULL"));
  }
  return locks;
}

// The locks of a run of this file: the older copies' run lock shared, and one for each series
// of its records, blanks around it aside.
std::set<std::string> run_locks_of(const std::string& bytes) {
  const auto run_key = static_cast<std::uint64_t>(kRunLockKey);
  std::set<std::string> locks{std::to_string(run_key >> 32) + " " +
                              std::to_string(run_key & 0xFFFFFFFFu) + " 1 ShareLock"};
  for (const std::string& line : split_lines(bytes)) {
    if (!line.starts_with("E14") && !line.starts_with("E15")) continue;
    const auto key = static_cast<std::uint32_t>(series_lock_key(serie_ecf(line)));
    locks.insert(std::to_string(kSeriesLockClass) + " " + std::to_string(key) + " 2 ExclusiveLock");
  }
  return locks;
}

std::vector<Row> sequences(const TestDatabase& db) {
  return db.query("SELECT sequencename, last_value FROM pg_sequences ORDER BY 1");
}

// The scenario's file, with `db` holding what an earlier run brought in of it; the scenario's
// refusal is written into the file after that run.
std::string scenario_file(const Scenario& s, const TestDatabase& db) {
  std::mt19937 random(s.seed);
  const std::int64_t lines = 600 + static_cast<std::int64_t>(random() % 1500);
  const std::int64_t earlier = static_cast<std::int64_t>(random() % (lines / 2));
  const std::string bytes = scrambled(s.seed, lines);
  prepare(db, s.other_schema, bytes, earlier);
  return with_refusal(bytes, s.refused);
}

class RunCountsTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(RunCountsTest, AddUpToTheLinesHandledAndTheRowsGained) {
  const Scenario s = GetParam();
  TestDatabase db;
  const std::string bytes = scenario_file(s, db);
  const std::int64_t coupons_before = rows_of(db, "sys_cupom_doc");
  const std::int64_t items_before = rows_of(db, "sys_cupom_pro");

  const Shown done = run(db, bytes, s.batch, false);
  ASSERT_EQ(done.outcome, fails(s.refused) ? SyncOutcome::kFailed : SyncOutcome::kConcluded);
  const RunCounts& c = done.counts;
  EXPECT_EQ(c.lines, done.positions.empty() ? 0 : done.positions.back());
  std::int64_t coupons = 0, items = 0, cancelled = 0;
  for (const std::string& line : split_lines(first_lines(bytes, c.lines))) {
    if (line.starts_with("E14")) ++coupons;
    if (!line.starts_with("E15")) continue;
    ++items;
    if (decodifica_item(line.substr(0, line.size() - 1)).cancelado != "N") ++cancelled;
  }
  EXPECT_EQ(c.coupons_read(), coupons);
  EXPECT_EQ(c.items_read(), items);
  EXPECT_EQ(c.items_cancelled, cancelled);
  EXPECT_EQ(c.coupons_inserted, rows_of(db, "sys_cupom_doc") - coupons_before);
  EXPECT_EQ(c.items_inserted, rows_of(db, "sys_cupom_pro") - items_before);
  if (fails(s.refused)) return;  // it failed among the first coupons
  EXPECT_EQ(done.count_text, std::to_string(c.coupons_inserted));
  // Every reason shows up somewhere in these files.
  EXPECT_GT(c.coupons_stored, 0);
  EXPECT_GT(c.items_stored, 0);
  EXPECT_GT(c.items_coupon_cancelled, 0);
  EXPECT_GT(c.items_coupon_not_stored, 0);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, RunCountsTest,
                         ::testing::Values(Scenario{31, false, 1}, Scenario{32, true, 500},
                                           Scenario{33, false, 500, Refused::kDate},
                                           Scenario{34, true, 1, Refused::kDate}),
                         name_of);

class DryRunTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(DryRunTest, WritesNothingAndShowsWhatTheRealRunThenDoes) {
  const Scenario s = GetParam();
  TestDatabase db;
  const std::string bytes = scenario_file(s, db);
  const StoredRows before = stored_rows(db);
  const std::vector<Row> sequences_before = sequences(db);

  // The advisory locks of this database, looked at now and then while a run shows its lines.
  std::vector<std::set<std::string>> locks_while_shown;
  std::int64_t shown_lines = 0;
  const auto look_at_locks = [&] {
    if (++shown_lines % 10 == 0) locks_while_shown.push_back(advisory_locks(db));
  };
  const Shown dry = run(db, bytes, s.batch, true, look_at_locks);
  EXPECT_EQ(stored_rows(db), before);
  EXPECT_EQ(sequences(db), sequences_before);
  EXPECT_FALSE(locks_while_shown.empty());
  // The run's locks, held as the real run holds them, and no other.
  const std::set<std::string> run_locks = run_locks_of(bytes);
  EXPECT_GT(run_locks.size(), 1u);
  for (const auto& locks : locks_while_shown) ASSERT_EQ(locks, run_locks);
  EXPECT_TRUE(dry.counts.foreseen_exactly);

  locks_while_shown.clear();
  const Shown real = run(db, bytes, s.batch, false, look_at_locks);
  EXPECT_FALSE(locks_while_shown.empty());
  for (const auto& locks : locks_while_shown) ASSERT_EQ(locks, run_locks);
  ASSERT_EQ(real.outcome, fails(s.refused) ? SyncOutcome::kFailed : SyncOutcome::kConcluded);
  EXPECT_EQ(dry.outcome, real.outcome);
  EXPECT_EQ(dry.counts, real.counts);
  EXPECT_EQ(dry.log, real.log);
  EXPECT_EQ(dry.positions, real.positions);
  EXPECT_EQ(dry.informations, real.informations);
  EXPECT_EQ(dry.messages, real.messages);
  EXPECT_EQ(dry.count_text, real.count_text);
  const StoredRows after = stored_rows(db);
  EXPECT_EQ(static_cast<std::int64_t>(after.coupons.size() - before.coupons.size()),
            dry.counts.coupons_inserted);
  EXPECT_EQ(static_cast<std::int64_t>(after.items.size() - before.items.size()),
            dry.counts.items_inserted);
  EXPECT_EQ(rows_not_in(before, after), StoredRows{});
}

INSTANTIATE_TEST_SUITE_P(Scenarios, DryRunTest,
                         ::testing::Values(Scenario{41, false, 500}, Scenario{42, true, 500},
                                           Scenario{43, false, 1}, Scenario{44, true, 1},
                                           Scenario{45, false, 500, Refused::kCouponNumber},
                                           Scenario{46, true, 1, Refused::kCouponNumber},
                                           Scenario{47, false, 500, Refused::kDate},
                                           Scenario{48, true, 1, Refused::kDate},
                                           Scenario{49, false, 500, Refused::kItemNumbers},
                                           Scenario{50, true, 1, Refused::kItemNumbers},
                                           Scenario{51, false, 500, Refused::kOrphanItemNumbers},
                                           Scenario{52, true, 1, Refused::kOrphanItemNumbers}),
                         name_of);

// A dry run reads the file once: a line that another program rewrites ahead of the reading is
// shown as it was read, and what the run was given to digest is every byte it read.
TEST(DryRunFileTest, ShowsAndHandsOnTheBytesItRead) {
  const std::string bytes = scrambled(61, 3000);
  TestDatabase db;
  prepare(db, false, bytes, 0);
  BackOffice back_office(db.settings());
  back_office.conecta(db.server().host, db.server().password);
  TempDir folder;
  const std::filesystem::path file = std::filesystem::absolute(folder.write("MFD.txt", bytes));
  RecordingHost host;
  bool changed = false;
  host.on_pending = [&](std::int64_t) {
    if (std::exchange(changed, true)) return;
    // The coupon number of the last item, far beyond what the reading has reached.
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(static_cast<std::streamoff>(bytes.rfind("\nE15") + 1 + 46));
    out.write("99", 2);
  };
  std::string read;
  RunCounts counts;
  // Batches well inside the file, so that its last line is read after the change.
  const SyncRequest request{.company_code = "1",
                            .input_file = file,
                            .batch = 1000,
                            .dry_run = true,
                            .counts = &counts,
                            .bytes_read = [&read](std::string_view part) { read += part; }};
  EXPECT_EQ(sincroniza(host, back_office, request), SyncOutcome::kConcluded);
  EXPECT_TRUE(counts.read_to_end);
  std::ifstream in(file, std::ios::binary);
  const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(now, bytes);
  EXPECT_EQ(read, now);
  const std::size_t last_item = now.rfind("\nE15") + 1;
  const std::string line = now.substr(last_item, now.find('\n', last_item) - last_item);
  ASSERT_FALSE(host.log.empty());
  EXPECT_EQ(host.log.back(), texto_log(decodifica_item(line.substr(0, line.find('\r')))));
}

// Under the server's bound on each statement a dry run looks up no more at once than the real
// run's batches do, so that it concludes where the real run concludes: its whole file at once
// would take longer than the bound, a batch far less.
TEST(DryRunBoundTest, LooksUpInTheRealRunsBatchesUnderAStatementBound) {
  TestDatabase db;
  // Each key's look-up scans the coupons, so that a look-up's time grows with its keys.
  db.exec("DROP INDEX sys_cupom_doc_cupom_serie");
  db.exec(
      "INSERT INTO sys_cupom_doc (dcf_numero_cupom, dcf_empresa, dcf_serie_ecf) "
      "SELECT 900000 + n, 1, 'OUTRA' FROM generate_series(1, 4000) AS n");
  const std::string bytes = generated_mfd(81, 6000);
  TempDir folder;
  const std::filesystem::path file = folder.write("MFD.txt", bytes);
  ConnectionSettings settings = db.settings();
  settings.statement_timeout = std::chrono::milliseconds(400);
  auto run_with_bound = [&](bool dry_run, RunCounts& counts) {
    BackOffice back_office(settings);
    back_office.conecta(db.server().host, db.server().password);
    RecordingHost host;
    const SyncRequest request{.company_code = "1",
                              .input_file = file,
                              .batch = 100,
                              .dry_run = dry_run,
                              .counts = &counts};
    const SyncOutcome outcome = sincroniza(host, back_office, request);
    EXPECT_EQ(outcome, SyncOutcome::kConcluded)
        << (host.informations.empty() ? "" : host.informations.back());
  };
  RunCounts dry;
  run_with_bound(true, dry);
  RunCounts real;
  run_with_bound(false, real);
  EXPECT_EQ(dry, real);
  EXPECT_GT(real.coupons_inserted, 0);
}

}  // namespace
}  // namespace tarvelo::testing
