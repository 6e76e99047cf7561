// A server whose commits do not wait for their record to be written (synchronous_commit off, as
// the server's, the database's or the role's default), its WAL writer slow: a run, then a crash
// of the server at once. After the restart every row the run told it inserted is there.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "backoffice/backoffice.h"
#include "backoffice/catalog.h"
#include "sync/batched_run.h"
#include "sync/sincroniza.h"
#include "tests/support/clean_run.h"
#include "tests/support/mfd_generator.h"
#include "tests/support/pooler.h"
#include "tests/support/recording_host.h"
#include "tests/support/stored_rows.h"

namespace tarvelo::testing {
namespace {

// Waits until a new session of db sees synchronous_commit as `value`: a reload of the server's
// settings takes a moment.
bool sessions_see(const TestDatabase& db, const std::string& value) {
  for (int tries = 0; tries < 250; ++tries) {
    if (db.scalar("SHOW synchronous_commit") == value) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(DurableCommit, WhatARunToldIsStoredAfterACrash) {
  const std::string bytes = generated_mfd(51, 3000);
  const StoredRows clean = rows_of_clean_run(bytes);
  PrivateServer server;
  const struct {
    const char* name;
    std::string set;    // the default of off
    std::string reset;  // and back
    bool pooled;        // through a pool in transaction mode
  } cases[] = {
      {"the server's default", "ALTER SYSTEM SET synchronous_commit = off",
       "ALTER SYSTEM RESET synchronous_commit", false},
      {"the database's default", "ALTER DATABASE %s SET synchronous_commit = off",
       "ALTER DATABASE %s RESET synchronous_commit", false},
      {"the role's default", "ALTER ROLE postgres SET synchronous_commit = off",
       "ALTER ROLE postgres RESET synchronous_commit", false},
      {"the server's default, through a pool", "ALTER SYSTEM SET synchronous_commit = off",
       "ALTER SYSTEM RESET synchronous_commit", true},
  };
  TempDir folder;
  const auto file = folder.write("MFD.txt", bytes);
  for (const auto& c : cases) {
    TestDatabase db(server.address());
    const auto named = [&db](std::string statement) {
      const std::size_t at = statement.find("%s");
      if (at != std::string::npos) statement.replace(at, 2, db.name());
      return statement;
    };
    // What the commits wrote reaches the files only when the WAL writer wakes, long after the
    // crash.
    db.exec("ALTER SYSTEM SET wal_writer_delay = '10s'");
    db.exec(named(c.set));
    db.exec("SELECT pg_reload_conf()");
    ASSERT_TRUE(sessions_see(db, "off")) << c.name;

    std::optional<Pooler> pooler;
    ConnectionSettings settings = db.settings();
    if (c.pooled) {
      pooler.emplace(server.address(), Pooler::Mode::kTransaction);
      settings.port = pooler->address().port;
    }
    RunCounts counts;
    {
      BackOffice back_office(settings);
      ASSERT_TRUE(back_office.log_in("127.0.0.1", server.address().password)) << c.name;
      RecordingHost host;
      EXPECT_EQ(
          sincroniza(
              host, back_office,
              {.company_code = "1", .input_file = file, .counts = &counts, .keep_session = false}),
          SyncOutcome::kConcluded)
          << c.name << ": " << host.everything_shown();
    }
    server.kill();
    server.start();
    EXPECT_EQ(stored_rows(db), clean) << c.name;
    EXPECT_EQ(db.scalar("SELECT count(*) FROM sys_cupom_doc"),
              std::to_string(counts.coupons_inserted))
        << c.name;
    EXPECT_EQ(db.scalar("SELECT count(*) FROM sys_cupom_pro"),
              std::to_string(counts.items_inserted))
        << c.name;
    db.exec(named(c.reset));
    db.exec("SELECT pg_reload_conf()");
    ASSERT_TRUE(sessions_see(db, "on")) << c.name;
  }
}

// Whether the session's commits wait for a standby, which makes the batched run commit less
// often: asked with the catalog, read-only, so that no commit waits for the standby the test
// lacks (every write of the test is made before one is named, or after).
TEST(DurableCommit, CommitsThatWaitForAStandbyAreToldApart) {
  PrivateServer server;
  const TestDatabase plain(server.address());
  const TestDatabase local(server.address());
  local.exec("ALTER DATABASE " + local.name() + " SET synchronous_commit = local");
  const auto waits = [&server](const TestDatabase& db) {
    BackOffice back_office(db.settings());
    EXPECT_TRUE(back_office.conecta("127.0.0.1", server.address().password));
    return back_office.catalog().commits_wait_for_standby();
  };
  const auto name_standby = [&plain](const std::string& name) {
    plain.exec("ALTER SYSTEM SET synchronous_standby_names = '" + name + "'");
    plain.exec("SELECT pg_reload_conf()");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the reload reaches sessions
  };
  EXPECT_FALSE(waits(plain)) << "no standby named";
  name_standby("standby");
  EXPECT_TRUE(waits(plain)) << "a standby named";
  EXPECT_FALSE(waits(local)) << "commits that wait for their local record only";
  name_standby("");
  // As many records an insert as make a few inserts of a 1M-line file, rather than one a batch.
  EXPECT_EQ(batches_an_insert(SyncRequest::kDefaultBatch, true), 8u);
  EXPECT_EQ(batches_an_insert(SyncRequest::kDefaultBatch, false), 1u);
  EXPECT_EQ(batches_an_insert(1000, false), 4u);
  EXPECT_EQ(batches_an_insert(1000, true), 16u);
}

}  // namespace
}  // namespace tarvelo::testing
