// The server dies (immediate shutdown) at a random line of a run over a generated file of a
// few thousand lines: the run ends through its failure messages, a run after the restart
// completes, and the tables then hold exactly what one clean run leaves, every row once.
#include <gtest/gtest.h>

#include <iostream>
#include <random>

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

constexpr std::int64_t kLines = 4000;

struct KillCase {
  std::uint32_t seed;
  // Otherwise the server is gone before the run goes on. A server that goes down while the run
  // goes on fails it within a statement of a run that goes one statement at a time; the others
  // run in batches.
  bool while_running;
};

void PrintTo(const KillCase& kill, std::ostream* out) {
  *out << "seed " << kill.seed << (kill.while_running ? " (while running)" : " (between lines)");
}

constexpr int kKillsPerSeed = 2;

// One run over the request's file, the server killed after kill_line lines: asked to go down
// while the run goes on, or gone before the next line. Asking from the run's own thread keeps
// the kill from landing after a fast run has ended.
SyncOutcome run_killed_at(std::int64_t kill_line, bool while_running, PrivateServer& server,
                          BackOffice& back_office, const SyncRequest& request,
                          RecordingHost& host) {
  host.on_pending = [&](std::int64_t lines) {
    if (lines != kill_line) return;
    if (while_running) {
      server.begin_kill();
    } else {
      server.kill();
    }
  };
  const SyncOutcome outcome = sincroniza(host, back_office, request);
  server.kill();  // waits until a server asked to go down is gone
  return outcome;
}

class ServerKill : public ::testing::TestWithParam<KillCase> {};

TEST_P(ServerKill, RunFailsCleanlyAndTheNextRunLeavesWhatOneCleanRunLeaves) {
  const KillCase kill = GetParam();
  const std::string bytes = generated_mfd(kill.seed, kLines);
  const StoredRows clean = rows_of_clean_run(bytes);

  TempDir folder;
  PrivateServer server;
  server.set_password(std::string(kSecret));
  TestDatabase db(server.address());
  BackOffice back_office(db.settings());
  ASSERT_TRUE(back_office.conecta("127.0.0.1", std::string(kSecret)));
  SyncRequest request{.company_code = "1"};
  request.input_file = folder.write("MFD.txt", bytes);
  // Batches well inside the file, so that the kill lands while the run is under way: a run
  // sends the inserts of up to eight batches ahead of the lines it shows.
  request.batch = kill.while_running ? 1 : 100;

  // Two runs killed, each at a random line early enough that it cannot end before a server
  // asked to go down is gone, the server restarted after each.
  std::mt19937 random(kill.seed);
  for (int round = 0; round < kKillsPerSeed; ++round) {
    const std::int64_t kill_line =
        std::uniform_int_distribution<std::int64_t>(1, kLines / 2)(random);
    RecordingHost host;
    const SyncOutcome outcome =
        run_killed_at(kill_line, kill.while_running, server, back_office, request, host);
    ASSERT_EQ(outcome, SyncOutcome::kFailed) << "the kill after line " << kill_line << " came late";
    ASSERT_EQ(host.informations.size(), 1u);
    EXPECT_TRUE(ends_as_a_lost_server(host.informations[0])) << host.informations[0];
    EXPECT_EQ(host.messages,
              std::vector<std::string>{"cod. produto: " + last_product_code(host.log)});
    EXPECT_LT(host.position, host.maximum);
    EXPECT_EQ(host.count_text, "");
    EXPECT_FALSE(shows_secret(host.everything_shown()));
    server.start();
    std::cout << "killed after line " << kill_line << ", run ended at line " << host.position + 1
              << ": " << host.informations[0] << '\n';
    // in a table still empty when the run began, a stored failing record lost only its answer
    if (round == 0 && failing_record_stored(db, host.log)) std::cout << "answer lost\n";
  }

  RecordingHost after;
  EXPECT_EQ(sincroniza(after, back_office, request), SyncOutcome::kConcluded);
  EXPECT_EQ(after.informations, std::vector<std::string>{"Sincronização concluída !"});
  EXPECT_FALSE(shows_secret(after.everything_shown()));
  EXPECT_EQ(doubled_rows(db), 0);
  const StoredRows rows = stored_rows(db);
  EXPECT_EQ(rows.coupons.size(), clean.coupons.size());
  EXPECT_EQ(rows.items.size(), clean.items.size());
  EXPECT_EQ(rows, clean);
  EXPECT_FALSE(shows_secret(every_file_in(folder.path())));
}

INSTANTIATE_TEST_SUITE_P(Seeds, ServerKill,
                         ::testing::Values(KillCase{11, true}, KillCase{12, true},
                                           KillCase{13, true}, KillCase{14, true},
                                           KillCase{15, true}, KillCase{16, true},
                                           KillCase{17, false}, KillCase{18, false},
                                           KillCase{19, false}, KillCase{20, false}),
                         [](const auto& info) {
                           return "seed" + std::to_string(info.param.seed) +
                                  (info.param.while_running ? "_while_running" : "_between_lines");
                         });

}  // namespace
}  // namespace tarvelo::testing
