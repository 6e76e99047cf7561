// The round trips of a run, counted by a relay in front of the server. On an empty file, after
// the log-in, the session's settings, the first statement and the first try of the run's locks
// go in one, and the locks go back in one more, or in none when the session ends with the run.
// A file of one batch has that batch's look-up go in the first as well, and its insert in one
// more.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "backoffice/backoffice.h"
#include "sync/sincroniza.h"
#include "tests/support/mfd_generator.h"
#include "tests/support/other_schema.h"
#include "tests/support/recording_host.h"
#include "tests/support/tcp_relay.h"
#include "tests/support/test_server.h"

namespace tarvelo::testing {
namespace {

TEST(RoundTrips, OfARunOnAnEmptyFile) {
  TestDatabase db;
  TempDir folder;
  const struct {
    std::string name;
    bool conecta;  // the window's connect, which sends the settings on their own; else log_in
    std::string company_code;
    bool keep_session;
    int log_in;  // beyond the log-in's own
    int run;
  } cases[] = {
      {"console: log-in, the run ends the session", false, "1", false, 0, 1},
      {"log-in, the session kept", false, "1", true, 0, 2},
      {"window: connect, then the run", true, "1", true, 1, 2},
      {"company missing", false, " ", true, 0, 1},
  };
  // A batch of other records would look its keys up: the file is empty, as in the benchmark.
  for (const auto& c : cases) {
    LinkProxy relay(db.server().port);
    ConnectionSettings settings = db.settings();
    settings.port = relay.port();
    BackOffice back_office(settings);
    back_office.log_in("127.0.0.1", db.server().password);
    const int logged_in = relay.round_trips();
    if (c.conecta) back_office.conecta("127.0.0.1", db.server().password);
    EXPECT_EQ(relay.round_trips() - logged_in, c.log_in) << c.name;
    RecordingHost host;
    const int before = relay.round_trips();
    const SyncRequest request{.company_code = c.company_code,
                              .input_file = folder.write("MFD.txt", ""),
                              .keep_session = c.keep_session};
    const SyncOutcome outcome = sincroniza(host, back_office, request);
    EXPECT_EQ(outcome,
              c.company_code == "1" ? SyncOutcome::kConcluded : SyncOutcome::kCompanyMissing)
        << c.name;
    EXPECT_EQ(relay.round_trips() - before, c.run) << c.name;
    EXPECT_EQ(back_office.connected(), c.keep_session) << c.name;
  }
}

TEST(RoundTrips, OfARunOnABatchOfRecords) {
  // The session kept, so that the locks go back in a round trip of their own; the second run
  // finds everything the first inserted, with the statements the session then knows.
  const struct {
    std::string name;
    bool other_schema;  // whose look-up is not the one of the tables db/schema.sql makes
    int inserting;
    int finding;
  } cases[] = {
      {"the tables as db/schema.sql makes them", false, 3, 2},
      {"other types: the first look-up goes again", true, 4, 2},
  };
  TempDir folder;
  const std::string bytes = generated_mfd(7, 300);
  for (const auto& c : cases) {
    TestDatabase db;
    if (c.other_schema) db.exec(kOtherSchema);
    // As over a link, so that statements sent one behind the other count as one round trip
    // even where the client sends them slowly, as under the sanitizers.
    LinkProxy relay(db.server().port, std::chrono::milliseconds(20));
    ConnectionSettings settings = db.settings();
    settings.port = relay.port();
    BackOffice back_office(settings);
    back_office.log_in("127.0.0.1", db.server().password);
    const SyncRequest request{
        .company_code = "1", .input_file = folder.write("MFD.txt", bytes), .keep_session = true};
    for (const int expected : {c.inserting, c.finding}) {
      RecordingHost host;
      const int before = relay.round_trips();
      EXPECT_EQ(sincroniza(host, back_office, request), SyncOutcome::kConcluded) << c.name;
      EXPECT_EQ(relay.round_trips() - before, expected) << c.name;
    }
  }
}

}  // namespace
}  // namespace tarvelo::testing
