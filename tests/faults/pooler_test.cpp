// Runs through a pgbouncer of the test's own in front of the private server, in transaction and
// session mode: each as exact as a run straight at the server, two runs of one printer at once
// never storing a row twice, and nothing left behind with the pool's server connections for a
// later run, through the pool or straight at the server. A pool in statement mode is refused
// before anything is written; a run whose lock is lost on the server stores nothing more; a run
// that takes its locks waits for a write under way of a run that held them before.
#include "tests/support/pooler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "backoffice/backoffice.h"
#include "backoffice/database_error.h"
#include "backoffice/pooled_run_lock.h"
#include "backoffice/series_lock.h"
#include "backoffice/statements.h"
#include "sync/sincroniza.h"
#include "tests/support/clean_run.h"
#include "tests/support/mfd_generator.h"
#include "tests/support/mfd_lines.h"
#include "tests/support/recording_host.h"
#include "tests/support/stored_rows.h"

namespace tarvelo::testing {
namespace {

using Mode = Pooler::Mode;

// The database's settings, reached through the pool.
ConnectionSettings through(const TestDatabase& db, const Pooler& pooler) {
  ConnectionSettings settings = db.settings();
  settings.port = pooler.address().port;
  return settings;
}

// Of pg_locks, the locks of the database asked (the tests share the server).
constexpr char kThisDatabase[] =
    "database = (SELECT oid FROM pg_database WHERE datname = current_database())";

// The advisory locks of the database that any session holds, the pool's included, once a
// session that a run ended has had a moment to go (the pool ends its server connection then).
std::string advisory_locks(const TestDatabase& db) {
  std::string held;
  for (int tries = 0; tries < 250; ++tries) {
    held = db.scalar(std::string("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND ") +
                     kThisDatabase);
    if (held == "0") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return held;
}

// A run that waits for another one gives up after a while, failing, rather than wait for a
// lock that nobody gives back.
void give_up_waiting_after(RecordingHost& host, std::chrono::seconds most) {
  const auto until = std::chrono::steady_clock::now() + most;
  host.on_pending = [&host, until](std::int64_t) {
    if (!host.waits.empty() && std::chrono::steady_clock::now() > until) {
      throw std::runtime_error("waited too long for another run");
    }
  };
}

struct PooledRun {
  SyncOutcome outcome = SyncOutcome::kFailed;
  RecordingHost host;
  RunCounts counts;
  std::string thrown;  // what the run threw, when it did
};

// One run of `file` on `back_office`, as the console (its own log-in, the session ended with the
// run) or as the window (connected once, the session kept).
void run(PooledRun& run, BackOffice& back_office, const ServerAddress& server,
         const std::filesystem::path& file, bool window, bool dry_run = false) {
  try {
    if (window) {
      back_office.conecta("127.0.0.1", server.password);
    } else {
      back_office.log_in("127.0.0.1", server.password);
    }
    run.outcome = sincroniza(run.host, back_office,
                             {.company_code = "1",
                              .input_file = file,
                              .dry_run = dry_run,
                              .counts = &run.counts,
                              .keep_session = window});
  } catch (const std::exception& error) {
    run.thrown = error.what();
  }
}

// The rows both tables hold, as counts.
std::int64_t coupons(const TestDatabase& db) {
  return std::stoll(db.scalar("SELECT count(*) FROM sys_cupom_doc"));
}
std::int64_t items(const TestDatabase& db) {
  return std::stoll(db.scalar("SELECT count(*) FROM sys_cupom_pro"));
}

TEST(Pooler, OneRunLeavesNothingForTheRunsAfterIt) {
  const std::string bytes = generated_mfd(41, 2000);
  const StoredRows clean = rows_of_clean_run(bytes);
  TempDir folder;
  const auto file = folder.write("MFD.txt", bytes);
  const struct {
    const char* name;
    Mode mode;
    bool window;
    bool dry_run;
  } cases[] = {
      {"transaction mode, console", Mode::kTransaction, false, false},
      {"transaction mode, window", Mode::kTransaction, true, false},
      {"transaction mode, dry run", Mode::kTransaction, false, true},
      {"session mode, console", Mode::kSession, false, false},
      {"session mode, window", Mode::kSession, true, false},
  };
  for (const auto& c : cases) {
    TestDatabase db;
    Pooler pooler(db.server(), c.mode);
    {
      BackOffice back_office(through(db, pooler));
      PooledRun pooled;
      run(pooled, back_office, db.server(), file, c.window, c.dry_run);
      EXPECT_EQ(pooled.outcome, SyncOutcome::kConcluded)
          << c.name << ": " << pooled.thrown << pooled.host.everything_shown();
      EXPECT_EQ(stored_rows(db), c.dry_run ? StoredRows{} : clean) << c.name;
      EXPECT_EQ(advisory_locks(db), "0") << c.name;
    }
    // Through the pool again, on server connections that the first run used, then straight at
    // the server: each finds the locks free and what the first stored.
    for (const bool straight : {false, true}) {
      ConnectionSettings settings = straight ? db.settings() : through(db, pooler);
      BackOffice back_office(settings);
      PooledRun after;
      give_up_waiting_after(after.host, std::chrono::seconds(20));
      run(after, back_office, db.server(), file, c.window);
      EXPECT_EQ(after.outcome, SyncOutcome::kConcluded)
          << c.name << (straight ? ", straight" : ", pooled") << ": " << after.thrown
          << after.host.everything_shown();
      EXPECT_TRUE(after.host.waits.empty()) << c.name;
      EXPECT_EQ(doubled_rows(db), 0) << c.name;
      EXPECT_EQ(stored_rows(db), clean) << c.name;
    }
  }
}

// Several runs of one window's session through the pool, as the window makes them, and between
// them a console's runs through the same pool, on the server connections that the window's
// session used.
TEST(Pooler, OneSessionForSeveralRuns) {
  TestDatabase db;
  Pooler pooler(db.server(), Mode::kTransaction);
  BackOffice window(through(db, pooler));
  const std::string first = generated_mfd(42, 1500);
  const std::string second = generated_mfd(43, 1500);
  TempDir folder;
  const auto first_file = folder.write("first.txt", first);
  const auto second_file = folder.write("second.txt", second);
  const StoredRows clean = rows_of_clean_run(first + second);
  const struct {
    const char* name;
    bool window;
    std::filesystem::path file;
  } runs[] = {
      {"the window's first", true, first_file},  {"a console's", false, second_file},
      {"the window's second", true, first_file}, {"the window's third", true, second_file},
      {"a console's again", false, first_file},
  };
  for (const auto& r : runs) {
    BackOffice console(through(db, pooler));
    PooledRun each;
    give_up_waiting_after(each.host, std::chrono::seconds(20));
    run(each, r.window ? window : console, db.server(), r.file, r.window);
    EXPECT_EQ(each.outcome, SyncOutcome::kConcluded)
        << r.name << ": " << each.thrown << each.host.everything_shown();
    EXPECT_EQ(advisory_locks(db), "0") << r.name;
  }
  EXPECT_EQ(doubled_rows(db), 0);
  EXPECT_EQ(stored_rows(db), clean);
}

// Runs started together, each on a session of its own through the pool, in rounds: every run
// concludes, nothing is stored twice, the tables end as clean runs leave them and what the runs
// told they inserted is what is stored.
void runs_at_once(const std::vector<std::string>& files, bool window, int rounds) {
  std::string all;
  for (const std::string& bytes : files) all += bytes;
  const StoredRows clean = rows_of_clean_run(all);
  TestDatabase db;
  Pooler pooler(db.server(), Mode::kTransaction);
  TempDir folder;
  for (int round = 1; round <= rounds; ++round) {
    db.exec("TRUNCATE sys_cupom_pro, sys_cupom_doc");
    std::vector<PooledRun> runs(files.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const auto file = folder.write("MFD-" + std::to_string(i) + ".txt", files[i]);
      threads.emplace_back([&, i, file] {
        give_up_waiting_after(runs[i].host, std::chrono::seconds(60));
        BackOffice back_office(through(db, pooler));
        run(runs[i], back_office, db.server(), file, window);
      });
    }
    for (std::thread& thread : threads) thread.join();
    std::int64_t told_coupons = 0;
    std::int64_t told_items = 0;
    for (const PooledRun& each : runs) {
      EXPECT_EQ(each.outcome, SyncOutcome::kConcluded)
          << "round " << round << ": " << each.thrown << each.host.everything_shown();
      told_coupons += each.counts.coupons_inserted;
      told_items += each.counts.items_inserted;
    }
    EXPECT_EQ(doubled_rows(db), 0) << "round " << round;
    EXPECT_EQ(stored_rows(db), clean) << "round " << round;
    EXPECT_EQ(told_coupons, coupons(db)) << "round " << round;
    EXPECT_EQ(told_items, items(db)) << "round " << round;
    EXPECT_EQ(advisory_locks(db), "0") << "round " << round;
  }
}

TEST(Pooler, TwoRunsOfOnePrinterAtOnce) {
  const std::string bytes = generated_mfd(44, 3000);
  runs_at_once({bytes, bytes}, false, 4);
  runs_at_once({bytes, bytes}, true, 2);
}

TEST(Pooler, RunsOfTwoPrintersAtOnce) {
  runs_at_once({generated_mfd(45, 2000), generated_mfd(46, 2000)}, false, 2);
}

// A pool in statement mode cannot hold a run's lock: the run is refused before it writes.
TEST(Pooler, StatementModeIsRefusedBeforeAnythingIsWritten) {
  TestDatabase db;
  Pooler pooler(db.server(), Mode::kStatement);
  TempDir folder;
  const auto file = folder.write("MFD.txt", generated_mfd(47, 300));
  for (const bool window : {false, true}) {
    BackOffice back_office(through(db, pooler));
    PooledRun refused;
    run(refused, back_office, db.server(), file, window);
    EXPECT_EQ(refused.thrown, kStatementPooling) << window;
    EXPECT_EQ(stored_rows(db), StoredRows{}) << window;
    EXPECT_EQ(advisory_locks(db), "0") << window;
  }
}

// The session of the run's locks ended on the server while the run goes on: the next insert
// is refused before it writes, the run ends saying so, and the next run brings in the rest once.
TEST(Pooler, RunThatLostItsLockStoresNothingMore) {
  const std::string bytes = generated_mfd(48, 3000);
  const StoredRows clean = rows_of_clean_run(bytes);
  TempDir folder;
  const auto file = folder.write("MFD.txt", bytes);
  for (const std::int64_t batch : {100, 1}) {
    TestDatabase db;
    Pooler pooler(db.server(), Mode::kTransaction);
    BackOffice back_office(through(db, pooler));
    ASSERT_TRUE(back_office.log_in("127.0.0.1", db.server().password));
    RecordingHost host;
    std::int64_t stored_then = -1;
    host.on_pending = [&](std::int64_t lines) {
      if (stored_then >= 0 || lines < 500) return;
      stored_then = coupons(db) + items(db);
      // Waits until the server process is gone, and its locks with it.
      db.scalar(
          "SELECT pg_terminate_backend(pid, 10000) FROM pg_locks WHERE locktype = 'advisory' "
          "AND objsubid = 2 AND classid = " +
          std::to_string(kSeriesLockClass) + " AND " + kThisDatabase);
    };
    EXPECT_EQ(
        sincroniza(host, back_office, {.company_code = "1", .input_file = file, .batch = batch}),
        SyncOutcome::kFailed)
        << batch;
    EXPECT_EQ(host.informations, std::vector<std::string>{std::string(kRunLockLost)}) << batch;
    EXPECT_EQ(coupons(db) + items(db), stored_then) << batch;
    EXPECT_EQ(advisory_locks(db), "0") << batch;

    PooledRun after;
    run(after, back_office, db.server(), file, true);
    EXPECT_EQ(after.outcome, SyncOutcome::kConcluded) << batch << ": " << after.thrown;
    EXPECT_EQ(doubled_rows(db), 0) << batch;
    EXPECT_EQ(stored_rows(db), clean) << batch;
  }
}

// Another run's insert is under way, its guard passed, its write key held (as it holds it to its
// commit) while the lock that it checked is lost: a run that then takes the lock waits for that
// insert before it looks its coupon up, and finds it.
TEST(Pooler, RunWaitsForAWriteUnderWayBeforeItLooks) {
  TestDatabase db;
  Pooler pooler(db.server(), Mode::kTransaction);
  TempDir folder;
  const auto file = folder.write("MFD.txt", e14_line({.coo = "000001"}) + "\r\n");
  const std::string write_key = std::to_string(kWriteKeyClass) + ", " +
                                std::to_string(series_lock_key(std::string(kFabricacao)));
  std::thread other_run([&] {
    db.exec(
        "BEGIN; INSERT INTO sys_cupom_doc (dcf_numero_cupom, dcf_empresa, dcf_serie_ecf) "
        "VALUES (1, 1, '" +
        std::string(kFabricacao) + "'); SELECT pg_advisory_xact_lock_shared(" + write_key +
        "); SELECT pg_sleep(1.5); COMMIT");
  });
  while (db.scalar("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND granted AND "
                   "classid = " +
                   std::to_string(kWriteKeyClass) + " AND " + kThisDatabase) != "1") {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  bool waited = false;
  std::thread watch([&] {
    for (int tries = 0; tries < 150 && !waited; ++tries) {
      waited = db.scalar(
                   "SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'advisory' "
                   "AND datname = current_database()") != "0";
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  BackOffice back_office(through(db, pooler));
  PooledRun pooled;
  run(pooled, back_office, db.server(), file, false);
  other_run.join();
  watch.join();
  EXPECT_EQ(pooled.outcome, SyncOutcome::kConcluded) << pooled.thrown;
  EXPECT_TRUE(waited);
  EXPECT_EQ(pooled.counts.coupons_inserted, 0);
  EXPECT_EQ(coupons(db), 1);
}

}  // namespace
}  // namespace tarvelo::testing
