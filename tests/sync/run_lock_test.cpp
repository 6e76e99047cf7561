// The run lock: a run waits while another session holds it, telling its host once where it
// waits and processing messages between tries; it holds the lock for its line pass only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync/sincroniza.h"
#include "tests/support/mfd_lines.h"
#include "tests/support/recording_host.h"
#include "tests/support/test_server.h"

namespace tarvelo::testing {
namespace {

class RunLockTest : public ::testing::Test {
 protected:
  RunLockTest() {
    banco.conecta("127.0.0.1", db.server().password);
    other.conecta("127.0.0.1", db.server().password);
    dir.write("MFD.txt", e14_line({.coo = "000001"}) + "\r\n" +
                             e15_line({.coo = "000001", .item = "001"}) + "\r\n");
  }

  SyncRequest request(const std::string& empresa) const {
    return {.empresa = empresa, .input_file = dir.path() / "MFD.txt"};
  }

  // Where the run waits, as the recording host writes it down.
  std::string waiting_text() const {
    return "server 127.0.0.1 port " + std::to_string(db.server().port) + ", database " + db.name();
  }

  TestDatabase db;
  TempDir dir;
  BackOffice banco{db.settings()};
  BackOffice other{db.settings()};  // the other run's session
};

TEST_F(RunLockTest, WaitsWhileAnotherSessionHoldsItThenRuns) {
  ASSERT_TRUE(other.try_run_lock());
  RecordingHost host;
  const SyncRequest asked = request("1");
  int rounds = 0;
  host.on_pending = [&](std::int64_t) {
    if (++rounds == 3) other.release_run_lock();
  };
  EXPECT_EQ(sincroniza(host, banco, asked), SyncOutcome::kConcluded);
  const std::vector<std::string> expected{
      "clear", "max:2", "waiting:" + waiting_text(), "pending", "pending", "pending", "waiting:"};
  const std::vector<std::string> events = host.events();
  ASSERT_GE(events.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 7), expected);
  EXPECT_EQ(host.only("info:"), std::vector<std::string>{"Sincronização concluída !"});
  EXPECT_EQ(db.scalar("SELECT count(*) FROM sys_cupom_pro"), "1");
  // Given back at the end of the run.
  EXPECT_TRUE(other.try_run_lock());
}

// Free again however the line pass ended; not taken by a run that ends at the company check.
TEST_F(RunLockTest, HeldForTheLinePassOnly) {
  struct Case {
    const char* name;
    std::string empresa;
    std::string file;
    SyncOutcome outcome;
  };
  const std::vector<Case> cases{
      {"concluded", "1", e14_line({.coo = "000002"}) + "\n", SyncOutcome::kConcluded},
      {"failed", "1", e14_line({.coo = "0000X2"}) + "\n", SyncOutcome::kFailed},
      {"company_missing", " ", e14_line({.coo = "000003"}) + "\n", SyncOutcome::kCompanyMissing},
  };
  for (const Case& c : cases) {
    dir.write("MFD.txt", c.file);
    RecordingHost host;
    const SyncRequest asked = request(c.empresa);
    host.on_pending = [&](std::int64_t) { EXPECT_FALSE(other.try_run_lock()) << c.name; };
    EXPECT_EQ(sincroniza(host, banco, asked), c.outcome) << c.name;
    EXPECT_TRUE(host.only("waiting:").empty()) << c.name;
    EXPECT_TRUE(other.try_run_lock()) << c.name;
    other.release_run_lock();
  }
}

// While the company check ends a run, another run's lock does not make it wait.
TEST_F(RunLockTest, CompanyMissingDoesNotWait) {
  ASSERT_TRUE(other.try_run_lock());
  RecordingHost host;
  const SyncRequest asked = request("");
  EXPECT_EQ(sincroniza(host, banco, asked), SyncOutcome::kCompanyMissing);
  EXPECT_TRUE(host.only("waiting:").empty());
}

}  // namespace
}  // namespace tarvelo::testing
