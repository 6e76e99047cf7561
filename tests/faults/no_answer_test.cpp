// A server that takes the connection and never answers, and a link that breaks in the middle
// of a statement: each ends in a socket message; after a broken link the next operation
// connects again, and whatever the lost answer hid is neither lost nor inserted twice.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "backoffice/backoffice.h"
#include "backoffice/database_error.h"
#include "sync/sincroniza.h"
#include "tests/faults/fault_support.h"
#include "tests/support/clean_run.h"
#include "tests/support/mfd_generator.h"
#include "tests/support/recording_host.h"
#include "tests/support/scenarios.h"
#include "tests/support/stored_rows.h"
#include "tests/support/tcp_relay.h"

namespace tarvelo::testing {
namespace {

constexpr std::int64_t kLines = 400;

ConnectionSettings settings_for(const std::string& database, int port) {
  ConnectionSettings settings;
  settings.database = database;
  settings.port = port;
  settings.answer_timeout = std::chrono::milliseconds(500);
  return settings;
}

TEST(SilentServer, ConectaAndTheRunsFirstStatementTimeOut) {
  SilentListener silent;
  TempDir folder;
  SyncRequest request{.company_code = "1"};
  request.input_file = folder.write("MFD.txt", generated_mfd(1, 50));
  BackOffice back_office(settings_for("SYS_DADOS", silent.port()));
  const std::string timed_out = "Socket error on read. WSAGetLastError return 10060($274C)";

  try {
    back_office.conecta("127.0.0.1", std::string(kSecret));
    ADD_FAILURE() << "conecta returned";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.what(), timed_out);
    EXPECT_FALSE(shows_secret(error.what()));
  }
  EXPECT_FALSE(back_office.connected());

  RecordingHost host;
  host.log = {"from an earlier run"};
  try {
    sincroniza(host, back_office, request);
    ADD_FAILURE() << "the run went past its first statement";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.what(), timed_out);
    EXPECT_FALSE(shows_secret(error.what()));
  }
  EXPECT_TRUE(host.log.empty());
  EXPECT_EQ(host.maximum, 50);
  EXPECT_TRUE(host.informations.empty());
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(silent.accepted(), 2);
}

// Where the link breaks: before or after the server saw the statement-th statement after the
// line before the first of its kind that the run inserts.
struct LinkCut {
  const char* name;
  std::string_view type;  // "E14" or "E15"
  LinkProxy::Cut where;
  int statement;  // 1: the line's look-up; for E14 2: the insert; for E15 3: the insert
  bool record_stored;
};

void PrintTo(const LinkCut& cut, std::ostream* out) { *out << cut.name; }

std::vector<std::string> split_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t lf; (lf = bytes.find('\n', start)) != std::string::npos; start = lf + 1) {
    lines.push_back(bytes.substr(start, lf - start));
  }
  return lines;
}

// The index of a line of this kind that the run inserts, after ten others of its kind that
// it inserted too, so that the line's statements are prepared on the session when it comes.
std::int64_t line_to_cut_at(const std::vector<std::string>& lines, std::string_view type) {
  std::set<std::string> open_coupons;  // coupon numbers of coupon lines not cancelled
  int inserted_before = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.compare(0, 3, "E14") == 0 && line.size() >= 123 && line[122] == 'N') {
      open_coupons.insert(line.substr(52, 6));
    }
    const bool inserted =
        type == "E14" ? line.compare(0, 3, "E14") == 0 && line.size() >= 123 && line[122] == 'N'
                      : line.compare(0, 3, "E15") == 0 && line.size() >= 231 && line[230] == 'N' &&
                            open_coupons.contains(line.substr(46, 6));
    if (inserted && inserted_before++ == 10) return static_cast<std::int64_t>(i);
  }
  return -1;
}

class BrokenLink : public ::testing::TestWithParam<LinkCut> {};

TEST_P(BrokenLink, SocketMessageThenTheNextRunReconnectsAndCompletes) {
  const LinkCut cut = GetParam();
  const std::string bytes = generated_mfd(7, kLines);
  const StoredRows clean = rows_of_clean_run(bytes);
  const std::int64_t line = line_to_cut_at(split_lines(bytes), cut.type);
  ASSERT_GT(line, 0);

  TestDatabase db;
  LinkProxy proxy(db.server().port);
  BackOffice back_office(settings_for(db.name(), proxy.port()));
  ASSERT_TRUE(back_office.conecta("127.0.0.1", db.server().password));
  TempDir folder;
  SyncRequest request{.company_code = "1"};
  request.input_file = folder.write("MFD.txt", bytes);
  request.batch = 1;  // the cut counts the statements of one record

  RecordingHost host;
  host.on_pending = [&](std::int64_t lines) {
    if (lines == line) proxy.cut_at(cut.statement, cut.where);
  };
  EXPECT_EQ(sincroniza(host, back_office, request), SyncOutcome::kFailed);
  EXPECT_TRUE(proxy.cut_done());
  EXPECT_EQ(host.position, line);
  EXPECT_EQ(host.informations,
            std::vector<std::string>{"Socket error on read. WSAGetLastError return 10054($2746)"});
  EXPECT_EQ(host.messages,
            std::vector<std::string>{"cod. produto: " + last_product_code(host.log)});
  EXPECT_EQ(failing_record_stored(db, host.log), cut.record_stored);
  EXPECT_FALSE(back_office.connected());
  EXPECT_FALSE(shows_secret(host.everything_shown()));

  RecordingHost after;
  EXPECT_EQ(sincroniza(after, back_office, request), SyncOutcome::kConcluded);
  EXPECT_EQ(proxy.connections(), 2);
  EXPECT_EQ(doubled_rows(db), 0);
  EXPECT_EQ(stored_rows(db), clean);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, BrokenLink,
    ::testing::Values(LinkCut{"coupon_insert_never_sent", "E14", LinkProxy::Cut::kRequest, 2,
                              false},
                      LinkCut{"coupon_insert_answer_lost", "E14", LinkProxy::Cut::kAnswer, 2, true},
                      LinkCut{"item_insert_never_sent", "E15", LinkProxy::Cut::kRequest, 3, false},
                      LinkCut{"item_insert_answer_lost", "E15", LinkProxy::Cut::kAnswer, 3, true},
                      LinkCut{"lookup_answer_lost", "E15", LinkProxy::Cut::kAnswer, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvelo::testing
