// The run's locks: a run waits while another session holds the lock of one of its file's series
// or an older copy's run lock, telling its host once where it waits and processing messages
// between tries, and goes on beside runs of other printers; it holds its locks for its line pass
// only, and a record of a series it did not lock ends it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sync/sincroniza.h"
#include "tests/support/clean_run.h"
#include "tests/support/mfd_generator.h"
#include "tests/support/mfd_lines.h"
#include "tests/support/recording_host.h"
#include "tests/support/stored_rows.h"
#include "tests/support/test_server.h"

namespace tarvelo::testing {
namespace {

class RunLockTest : public ::testing::Test {
 protected:
  RunLockTest() {
    back_office.conecta("127.0.0.1", db.server().password);
    other.conecta("127.0.0.1", db.server().password);
    dir.write("MFD.txt", e14_line({.coo = "000001"}) + "\r\n" +
                             e15_line({.coo = "000001", .item = "001"}) + "\r\n");
  }

  SyncRequest request(const std::string& company_code) const {
    return {.company_code = company_code, .input_file = dir.path() / "MFD.txt"};
  }

  // Where the run waits, as the recording host writes it down.
  std::string waiting_text() const {
    return "server 127.0.0.1 port " + std::to_string(db.server().port) + ", database " + db.name();
  }

  TestDatabase db;
  TempDir dir;
  BackOffice back_office{db.settings()};
  BackOffice other{db.settings()};  // the other run's session
};

TEST_F(RunLockTest, WaitsWhileAnotherSessionHoldsItThenRuns) {
  ASSERT_TRUE(other.locks().try_run_lock());
  RecordingHost host;
  const SyncRequest asked = request("1");
  int rounds = 0;
  host.on_pending = [&](std::int64_t) {
    if (++rounds == 3) other.locks().release_run_lock();
  };
  EXPECT_EQ(sincroniza(host, back_office, asked), SyncOutcome::kConcluded);
  const std::vector<std::string> expected{
      "clear", "max:2", "waiting:" + waiting_text(), "pending", "pending", "pending", "waiting:"};
  const std::vector<std::string> events = host.events();
  ASSERT_GE(events.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 7), expected);
  EXPECT_EQ(host.only("info:"), std::vector<std::string>{"Sincronização concluída !"});
  EXPECT_EQ(db.scalar("SELECT count(*) FROM sys_cupom_pro"), "1");
  // Given back at the end of the run.
  EXPECT_TRUE(other.locks().try_run_lock());
}

// Free again however the line pass ended; not taken by a run that ends at the company check.
TEST_F(RunLockTest, HeldForTheLinePassOnly) {
  struct Case {
    const char* name;
    std::string company_code;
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
    const SyncRequest asked = request(c.company_code);
    host.on_pending = [&](std::int64_t) { EXPECT_FALSE(other.locks().try_run_lock()) << c.name; };
    EXPECT_EQ(sincroniza(host, back_office, asked), c.outcome) << c.name;
    EXPECT_TRUE(host.only("waiting:").empty()) << c.name;
    EXPECT_TRUE(other.locks().try_run_lock()) << c.name;
    other.locks().release_run_lock();
  }
}

// A coupon and its item of the printer of this series.
std::string printer_file(const std::string& series, const std::string& coo) {
  return e14_line({.fabricacao = series, .coo = coo}) + "\r\n" +
         e15_line({.fabricacao = series, .coo = coo, .item = "001"}) + "\r\n";
}

// What another session holds decides whether a run of a file of series A waits for it.
TEST_F(RunLockTest, WaitsOnlyForTheSeriesOfItsFileAndForOlderCopies) {
  const struct {
    std::string name;
    std::function<bool()> hold;  // by the other session
    bool waits;
  } cases[] = {
      {"series A", [&] { return other.locks().try_run_locks({"SERIE-A"}); }, true},
      {"series A, blanks around it", [&] { return other.locks().try_run_locks({" SERIE-A  "}); },
       true},
      {"series A among others",
       [&] {
         return other.locks().try_run_locks({"SERIE-B", "SERIE-A"});
       },
       true},
      {"an older copy's run", [&] { return other.locks().try_run_lock(); }, true},
      {"series B", [&] { return other.locks().try_run_locks({"SERIE-B"}); }, false},
      {"a run of a file without records", [&] { return other.locks().try_run_locks({}); }, false},
  };
  int coo = 10;
  for (const auto& c : cases) {
    dir.write("MFD.txt", printer_file("SERIE-A", digits(++coo, 6)));
    ASSERT_TRUE(c.hold()) << c.name;
    RecordingHost host;
    int rounds = 0;
    host.on_pending = [&](std::int64_t) {
      if (++rounds == 3) {
        other.locks().release_run_locks();
        other.locks().release_run_lock();
      }
    };
    EXPECT_EQ(sincroniza(host, back_office, request("1")), SyncOutcome::kConcluded) << c.name;
    const std::vector<std::string> waits =
        c.waits ? std::vector<std::string>{waiting_text(), ""} : std::vector<std::string>{};
    EXPECT_EQ(host.waits, waits) << c.name;
    EXPECT_EQ(db.scalar("SELECT count(*) FROM sys_cupom_pro JOIN sys_cupom_doc ON pcf_numero = "
                        "dcf_numero WHERE dcf_numero_cupom = " +
                        std::to_string(coo)),
              "1")
        << c.name;
    other.locks().release_run_locks();
    other.locks().release_run_lock();
  }
}

// The lock of series A held: a run of series B concludes, one of series A waits until it goes.
TEST_F(RunLockTest, AnotherPrinterGoesOnWhileTheSamePrinterWaits) {
  ASSERT_TRUE(other.locks().try_run_locks({"SERIE-A"}));
  RecordingHost printer_b;
  dir.write("MFD.txt", printer_file("SERIE-B", "000021"));
  EXPECT_EQ(sincroniza(printer_b, back_office, request("1")), SyncOutcome::kConcluded);
  EXPECT_TRUE(printer_b.waits.empty());
  EXPECT_EQ(printer_b.count_text, "1");

  RecordingHost printer_a;
  dir.write("MFD.txt", printer_file("SERIE-A", "000022"));
  int rounds = 0;
  printer_a.on_pending = [&](std::int64_t) {
    // Nothing of series A is stored while the other session holds its lock.
    if (++rounds < 3) {
      EXPECT_EQ(
          db.scalar("SELECT count(*) FROM sys_cupom_doc WHERE rtrim(dcf_serie_ecf) = 'SERIE-A'"),
          "0");
    }
    if (rounds == 3) other.locks().release_run_locks();
  };
  EXPECT_EQ(sincroniza(printer_a, back_office, request("1")), SyncOutcome::kConcluded);
  EXPECT_EQ(printer_a.waits, (std::vector<std::string>{waiting_text(), ""}));
  EXPECT_EQ(printer_a.count_text, "1");
  EXPECT_EQ(db.scalar("SELECT count(*) FROM sys_cupom_doc"), "2");
}

// A file that gains a printer's records after the run counted it: the run ends before it stores
// any record of the block that holds them.
TEST_F(RunLockTest, RecordOfASeriesNotLockedEndsTheRun) {
  dir.write("MFD.txt", printer_file("SERIE-A", "000031"));
  ASSERT_TRUE(other.locks().try_run_locks({"SERIE-A"}));
  RecordingHost host;
  bool changed = false;
  host.on_pending = [&](std::int64_t) {
    if (changed) return;
    // While the run waits, after its count: series C joins the file, and the lock goes.
    dir.write("MFD.txt", printer_file("SERIE-A", "000031") + printer_file("SERIE-C", "000032"));
    other.locks().release_run_locks();
    changed = true;
  };
  EXPECT_EQ(sincroniza(host, back_office, request("1")), SyncOutcome::kFailed);
  const std::string series_c = "SERIE-C" + std::string(13, ' ');  // as its 20 columns hold it
  EXPECT_EQ(host.informations,
            std::vector<std::string>{"The file changed during the run: series " + series_c +
                                     " was not in it when the run started"});
  EXPECT_EQ(db.scalar("SELECT count(*) FROM sys_cupom_doc"), "0");
  // Free again, and the next run takes both printers.
  EXPECT_TRUE(other.locks().try_run_locks({"SERIE-A", "SERIE-C"}));
  other.locks().release_run_locks();
  RecordingHost next;
  EXPECT_EQ(sincroniza(next, back_office, request("1")), SyncOutcome::kConcluded);
  EXPECT_EQ(db.scalar("SELECT count(*) FROM sys_cupom_doc"), "2");
}

// Six printers' files at once, each run on a thread and a session of its own: every one
// concludes, and the tables hold what one run over all six files leaves, nothing twice.
TEST(RunLocks, SixPrintersAtOnce) {
  TestDatabase db;
  TempDir dir;
  std::vector<std::string> files;
  std::string all;
  for (std::uint32_t seed = 61; seed <= 66; ++seed) {
    files.push_back(generated_mfd(seed, 1500));
    all += files.back();
  }
  std::vector<SyncOutcome> outcomes(files.size(), SyncOutcome::kFailed);
  std::vector<std::thread> runs;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::filesystem::path path = dir.write("MFD-" + std::to_string(i) + ".txt", files[i]);
    runs.emplace_back([&db, &outcomes, i, path] {
      BackOffice back_office(db.settings());
      back_office.conecta("127.0.0.1", db.server().password);
      RecordingHost host;
      outcomes[i] =
          sincroniza(host, back_office, {.company_code = "1", .input_file = path, .batch = 100});
    });
  }
  for (std::thread& run : runs) run.join();
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(outcomes[i], SyncOutcome::kConcluded) << "file " << i;
  }
  EXPECT_EQ(doubled_rows(db), 0);
  EXPECT_EQ(stored_rows(db), rows_of_clean_run(all));
}

// While the company check ends a run, another run's lock does not make it wait.
TEST_F(RunLockTest, CompanyMissingDoesNotWait) {
  ASSERT_TRUE(other.locks().try_run_lock());
  RecordingHost host;
  const SyncRequest asked = request("");
  EXPECT_EQ(sincroniza(host, back_office, asked), SyncOutcome::kCompanyMissing);
  EXPECT_TRUE(host.only("waiting:").empty());
}

}  // namespace
}  // namespace tarvelo::testing
