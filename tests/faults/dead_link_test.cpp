// A link on which no packet passes any more, made with nftables in a network namespace of the
// test process's own (with a server of its own inside it): the run ends with the broken-link
// message once the link watch gives up, and a run after the link is back brings in the rest.
// Needs root and nft; each test of this program moves its process into a namespace of its own.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include "backoffice/backoffice.h"
#include "sync/sincroniza.h"
#include "tests/faults/fault_support.h"
#include "tests/support/clean_run.h"
#include "tests/support/mfd_generator.h"
#include "tests/support/recording_host.h"
#include "tests/support/scenarios.h"
#include "tests/support/stored_rows.h"

namespace tarvelo::testing {
namespace {

// Every TCP segment to or from port, both ways, dropped for as long as the object lives.
class DroppedPort {
 public:
  explicit DroppedPort(int port) {
    const std::string p = std::to_string(port);
    ok_ = run_shell(
              "nft add table inet tarvelo_cut && "
              "nft 'add chain inet tarvelo_cut out { type filter hook output priority 0; }' "
              "&& nft add rule inet tarvelo_cut out tcp dport " +
              p + " drop && " + "nft add rule inet tarvelo_cut out tcp sport " + p + " drop") == 0;
  }
  ~DroppedPort() { run_shell("nft delete table inet tarvelo_cut"); }
  DroppedPort(const DroppedPort&) = delete;
  DroppedPort& operator=(const DroppedPort&) = delete;

  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

TEST(DeadLink, EndsTheRunWithTheBrokenLinkMessage) {
  if (geteuid() != 0) GTEST_SKIP() << "a network namespace needs root";
  if (run_shell("command -v nft >/dev/null") != 0) GTEST_SKIP() << "nft is not installed";
  const std::string bytes = generated_mfd(9, 2000);
  const StoredRows clean = rows_of_clean_run(bytes);  // on the shared server, before moving

  ASSERT_EQ(::unshare(CLONE_NEWNET), 0);
  ASSERT_EQ(run_shell("ip link set lo up"), 0);
  PrivateServer server;
  TestDatabase db(server.address());
  ConnectionSettings settings = db.settings();
  settings.link = {.keepalives_idle_s = 1,
                   .keepalives_interval_s = 1,
                   .keepalives_count = 2,
                   .tcp_user_timeout_ms = 2000,
                   .client_check_interval_ms = 500};
  BackOffice back_office(settings);
  ASSERT_TRUE(back_office.conecta(db.server().host, db.server().password));
  TempDir folder;
  // Batches well inside the file, so that a batch after the cut meets the dead link: a run
  // sends the inserts of up to eight batches ahead of the lines it shows.
  SyncRequest request{.company_code = "1", .batch = 100};
  request.input_file = folder.write("MFD.txt", bytes);

  std::unique_ptr<DroppedPort> cut;
  RecordingHost host;
  host.on_pending = [&](std::int64_t lines) {
    if (lines == 100) cut = std::make_unique<DroppedPort>(server.address().port);
  };
  EXPECT_EQ(sincroniza(host, back_office, request), SyncOutcome::kFailed);
  ASSERT_TRUE(cut && cut->ok());
  // Cut while the first batch's records are shown; the next batch meets the dead link.
  EXPECT_GE(host.position, 100);
  EXPECT_LT(host.position, 2000);
  ASSERT_EQ(host.informations.size(), 1u);
  const std::string& message = host.informations[0];
  EXPECT_TRUE(message == "Socket error on read. WSAGetLastError return 10060($274C)" ||
              message == "Socket error on write. WSAGetLastError return 10060($274C)")
      << message;
  EXPECT_EQ(host.messages,
            std::vector<std::string>{"cod. produto: " + last_product_code(host.log)});
  EXPECT_FALSE(back_office.connected());

  cut.reset();
  RecordingHost after;
  EXPECT_EQ(sincroniza(after, back_office, request), SyncOutcome::kConcluded);
  EXPECT_EQ(doubled_rows(db), 0);
  EXPECT_EQ(stored_rows(db), clean);
}

}  // namespace
}  // namespace tarvelo::testing
