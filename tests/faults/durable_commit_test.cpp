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

}  // namespace
}  // namespace tarvelo::testing
