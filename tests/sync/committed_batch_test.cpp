// A batch is committed before its log lines are written, and the insert after it may be on its
// way meanwhile: when the log then fails or the run is interrupted, the run still tells every
// record the batch and that insert stored, so that its figures and the line it stopped after are
// what the tables gained.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "backoffice/interrupted.h"
#include "sync/sincroniza.h"
#include "tests/support/mfd_generator.h"
#include "tests/support/recording_host.h"
#include "tests/support/test_server.h"

namespace tarvelo::testing {
namespace {

constexpr std::int64_t kBatch = 500;
// Batches of this size go several in one insert: enough of them that the first insert is not
// the last.
constexpr std::int64_t kLines = 40 * kBatch;
constexpr std::int64_t kFailingLogLine = 40;  // well inside the first batch

// A host whose log is refused from one line on, as a full disk refuses it.
class RefusingHost : public RecordingHost {
 public:
  void append_log(const std::string& line) override {
    if (static_cast<std::int64_t>(log.size()) + 1 >= kFailingLogLine) {
      throw std::runtime_error("Cannot write the log to standard output. No space left on device");
    }
    RecordingHost::append_log(line);
  }
};

struct Stopped {
  RunCounts counts;
  std::int64_t position = 0;
  std::vector<std::string> informations;
  bool interrupted = false;
};

enum class Stop { kLogRefused, kInterrupted };

Stopped run_until_stopped(const TestDatabase& db, const std::string& bytes, Stop stop) {
  BackOffice back_office(db.settings());
  back_office.conecta(db.server().host, db.server().password);
  TempDir folder;
  Stopped done;
  RefusingHost refusing;
  RecordingHost interrupting;
  // An interruption as the console's signal watch raises it, between two lines of a batch.
  interrupting.on_pending = [](std::int64_t lines) {
    if (lines == kFailingLogLine) throw Interrupted{};
  };
  RecordingHost& host = stop == Stop::kLogRefused ? refusing : interrupting;
  const SyncRequest request{.company_code = "1",
                            .input_file = folder.write("MFD.txt", bytes),
                            .batch = kBatch,
                            .counts = &done.counts};
  try {
    EXPECT_EQ(sincroniza(host, back_office, request), SyncOutcome::kFailed);
  } catch (const Interrupted&) {
    done.interrupted = true;
  }
  done.position = host.position;
  done.informations = host.informations;
  return done;
}

std::int64_t rows_of(const TestDatabase& db, const std::string& table) {
  return std::stoll(db.scalar("SELECT count(*) FROM " + table));
}

class CommittedBatchTest : public ::testing::TestWithParam<Stop> {};

TEST_P(CommittedBatchTest, TellsEveryRecordTheBatchStored) {
  TestDatabase db;
  const Stopped done = run_until_stopped(db, generated_mfd(71, kLines), GetParam());
  const std::int64_t coupons = rows_of(db, "sys_cupom_doc");
  const std::int64_t items = rows_of(db, "sys_cupom_pro");
  ASSERT_GT(coupons, 0);
  EXPECT_EQ(done.counts.coupons_inserted, coupons);
  EXPECT_EQ(done.counts.items_inserted, items);
  // The run stopped after the batch that was stored, every line of it counted.
  EXPECT_GT(done.position, kFailingLogLine);
  EXPECT_EQ(done.counts.lines, done.position);
  if (GetParam() == Stop::kInterrupted) {
    EXPECT_TRUE(done.interrupted);
    return;
  }
  ASSERT_FALSE(done.informations.empty());
  EXPECT_EQ(done.informations.back(),
            "Cannot write the log to standard output. No space left on device. Lines 1 to " +
                std::to_string(done.position) +
                " were committed all the same: " + std::to_string(coupons) + " coupons and " +
                std::to_string(items) + " items inserted.");
}

INSTANTIATE_TEST_SUITE_P(Stops, CommittedBatchTest,
                         ::testing::Values(Stop::kLogRefused, Stop::kInterrupted),
                         [](const ::testing::TestParamInfo<Stop>& info) {
                           return info.param == Stop::kLogRefused ? std::string("LogRefused")
                                                                  : std::string("Interrupted");
                         });

}  // namespace
}  // namespace tarvelo::testing
