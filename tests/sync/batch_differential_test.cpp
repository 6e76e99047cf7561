// Runs in batches against the one-statement run: random files with repeated, cancelled and
// misplaced coupons, items of unknown coupons and keys written in other forms, into tables
// already holding part of the file, doubled coupons and keys that differ only in form, on both
// schemas. Every batch size leaves the same rows and shows the same log, progress, dialogs and
// count; a value refused in a batch fails as it fails there; a cut link mid-batch ends the run
// with the broken-link message and the next run completes the tables.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "sync/run_counts.h"
#include "sync/sincroniza.h"
#include "tests/support/mfd_lines.h"
#include "tests/support/other_schema.h"
#include "tests/support/scenarios.h"
#include "tests/support/shown_run.h"
#include "tests/support/stored_rows.h"
#include "tests/support/tcp_relay.h"

namespace tarvelo::testing {
namespace {

Shown run(BackOffice& back_office, const std::string& bytes, std::int64_t batch,
          const std::function<void(std::int64_t)>& after_line = {}) {
  return run_file(back_office, bytes, {.batch = batch, .after_line = after_line});
}

// What a batched run showed and decided is what the one-statement run did.
void expect_shown_alike(const Shown& shown, const Shown& reference, std::int64_t batch) {
  EXPECT_EQ(shown.log, reference.log) << "batch " << batch;
  EXPECT_EQ(shown.positions, reference.positions) << "batch " << batch;
  EXPECT_EQ(shown.informations, reference.informations) << "batch " << batch;
  EXPECT_EQ(shown.messages, reference.messages) << "batch " << batch;
  EXPECT_EQ(shown.count_text, reference.count_text) << "batch " << batch;
  EXPECT_EQ(shown.counts, reference.counts) << "batch " << batch;
  EXPECT_EQ(shown.outcome, reference.outcome) << "batch " << batch;
}

// Every row with the keys the database gave, in the order it gave them.
StoredRows every_row(const TestDatabase& db) {
  return {db.query("SELECT * FROM sys_cupom_doc ORDER BY dcf_numero"),
          db.query("SELECT * FROM sys_cupom_pro ORDER BY 1, 2")};
}

struct Scenario {
  std::uint32_t seed;
  bool other_schema;
  bool refused_value;  // a coupon whose date no column takes, in the middle of the file
};

void PrintTo(const Scenario& s, std::ostream* out) {
  *out << "seed " << s.seed << (s.other_schema ? " other" : " own")
       << (s.refused_value ? " refused" : "");
}

class BatchDifferential : public ::testing::TestWithParam<Scenario> {};

TEST_P(BatchDifferential, EveryBatchSizeDoesWhatTheOneStatementRunDoes) {
  const Scenario scenario = GetParam();
  std::mt19937 random(scenario.seed);
  const std::int64_t lines = 600 + static_cast<std::int64_t>(random() % 1500);
  std::string bytes = scrambled(scenario.seed, lines);
  const std::int64_t earlier = static_cast<std::int64_t>(random() % (lines / 2));
  if (scenario.refused_value) bytes = with_refused_date(bytes, earlier);

  TestDatabase reference_db;
  prepare(reference_db, scenario.other_schema, bytes, earlier);
  BackOffice reference_back_office(reference_db.settings());
  reference_back_office.conecta(reference_db.server().host, reference_db.server().password);
  const Shown reference = run(reference_back_office, bytes, 1);
  ASSERT_EQ(reference.outcome,
            scenario.refused_value ? SyncOutcome::kFailed : SyncOutcome::kConcluded);

  for (const std::int64_t batch : {2, 7, 500}) {
    TestDatabase db;
    prepare(db, scenario.other_schema, bytes, earlier);
    BackOffice back_office(db.settings());
    back_office.conecta(db.server().host, db.server().password);
    const Shown shown = run(back_office, bytes, batch);
    EXPECT_EQ(shown.log.size(), reference.log.size()) << "batch " << batch;
    expect_shown_alike(shown, reference, batch);
    EXPECT_EQ(stored_rows(db), stored_rows(reference_db)) << "batch " << batch;
    if (!scenario.refused_value) {
      // A batch that failed took keys that its rollback left unused; otherwise they agree too.
      EXPECT_EQ(every_row(db), every_row(reference_db)) << "batch " << batch;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, BatchDifferential,
                         ::testing::Values(Scenario{1, false, false}, Scenario{2, true, false},
                                           Scenario{3, true, false}, Scenario{4, false, false},
                                           Scenario{5, false, true}, Scenario{6, true, true},
                                           Scenario{8, false, true}),
                         [](const auto& info) {
                           return "seed" + std::to_string(info.param.seed) +
                                  (info.param.other_schema ? "_other" : "_own") +
                                  (info.param.refused_value ? "_refused" : "");
                         });

// Runs `bytes` one statement at a time and in each of `batches`, each into tables `prepared`
// makes, and expects of the batched runs what the one-statement run showed, decided and stored,
// which goes to `shown_by_it` too.
void expect_as_one_statement_run(const std::string& bytes, SyncOutcome outcome,
                                 std::initializer_list<std::int64_t> batches,
                                 const std::function<void(TestDatabase&)>& prepared = {},
                                 Shown* shown_by_it = nullptr) {
  TestDatabase reference_db;
  if (prepared) prepared(reference_db);
  BackOffice reference_back_office(reference_db.settings());
  reference_back_office.conecta(reference_db.server().host, reference_db.server().password);
  const Shown reference = run(reference_back_office, bytes, 1);
  ASSERT_EQ(reference.outcome, outcome);
  if (shown_by_it != nullptr) *shown_by_it = reference;
  for (const std::int64_t batch : batches) {
    TestDatabase db;
    if (prepared) prepared(db);
    BackOffice back_office(db.settings());
    back_office.conecta(db.server().host, db.server().password);
    const Shown shown = run(back_office, bytes, batch);
    expect_shown_alike(shown, reference, batch);
    EXPECT_EQ(stored_rows(db), stored_rows(reference_db)) << "batch " << batch;
  }
}

// An item line again in a later batch, whose look-ups went before the insert of the batch
// that stores it, or that goes in the same insert: the run finds it stored, as the
// one-statement run does.
TEST(BatchDifferentialRepeat, AnItemAgainInALaterBatchIsFoundStored) {
  std::string bytes;
  for (const char* coo : {"000001", "000002", "000003"}) {
    CouponFields coupon;
    coupon.coo = coo;
    bytes += e14_line(coupon) + "\r\n";
  }
  for (const char* item : {"001", "002", "003", "004", "005", "006", "005", "003", "007", "008",
                           "009", "010", "011", "012", "009"}) {
    ItemFields fields;
    fields.coo = "000001";
    fields.item = item;
    bytes += e15_line(fields) + "\r\n";
  }
  // Items of another coupon again at many distances, so that some fall among the batches that
  // go in one insert, and some among those planned while the insert before them is awaited.
  for (int n = 1; n <= 90; ++n) {
    for (const int item : {n, n % 3 == 0 ? n - 13 : 0, n % 5 == 0 ? n - 29 : 0}) {
      if (item <= 0) continue;
      ItemFields fields;
      fields.coo = "000002";
      fields.item = std::string(item < 10 ? "00" : "0") + std::to_string(item);
      bytes += e15_line(fields) + "\r\n";
    }
  }
  expect_as_one_statement_run(bytes, SyncOutcome::kConcluded, {2, 3, 5});
}

// Series compared by a collation that holds "zq…" and "ZQ…" equal: a coupon again in a later
// batch, its series in other letters, is found stored as the one-statement run finds it, though
// its look-ups went before the insert of the first.
TEST(BatchDifferentialCollation, AKeyEqualOnlyToTheServerIsFoundStored) {
  std::string bytes;
  for (const bool lower : {false, true}) {
    for (const char* coo : {"000001", "000002", "000003", "000004", "000005", "000006"}) {
      CouponFields coupon;
      coupon.coo = coo;
      if (lower) coupon.fabricacao = "zq091010100011223344";
      bytes += e14_line(coupon) + "\r\n";
    }
  }
  const auto prepared = [](TestDatabase& db) {
    db.exec(
        "CREATE COLLATION ci (provider = icu, locale = 'und-u-ks-level2', deterministic = false);"
        "ALTER TABLE sys_cupom_doc ALTER COLUMN dcf_serie_ecf TYPE varchar(20) COLLATE ci");
  };
  Shown reference;
  expect_as_one_statement_run(bytes, SyncOutcome::kConcluded, {2, 4}, prepared, &reference);
  EXPECT_EQ(reference.count_text, "6");  // the collation holds the two series equal
}

// Two coupons, then forty items under them, every other one of each, the 29th with
// `twenty_ninth` done to it.
std::string items_of_two_coupons(const std::function<void(ItemFields&)>& twenty_ninth) {
  std::string bytes;
  for (const char* coo : {"000001", "000002"}) {
    CouponFields coupon;
    coupon.coo = coo;
    bytes += e14_line(coupon) + "\r\n";
  }
  for (int n = 1; n <= 40; ++n) {
    ItemFields fields;
    fields.coo = n % 2 == 0 ? "000001" : "000002";
    fields.item = std::string(n < 10 ? "00" : "0") + std::to_string(n);
    if (n == 29) twenty_ninth(fields);
    bytes += e15_line(fields) + "\r\n";
  }
  return bytes;
}

// Batches of items under stored coupons go in one insert, several at a time: an item that the
// table refuses in a later one of them undoes them all, and the one-statement run's rows, log,
// counts and message follow, the earlier batches stored, the run ended at that item.
TEST(BatchDifferentialGroup, AnItemRefusedUndoesItsGroupAndEndsWhereTheOneStatementRunEnds) {
  const std::string bytes =
      items_of_two_coupons([](ItemFields& item) { item.codigo = "00000000000666"; });
  const auto prepared = [](TestDatabase& db) {
    db.exec("ALTER TABLE sys_cupom_pro ADD CONSTRAINT no_666 CHECK (pcf_cod_produto <> 666)");
  };
  expect_as_one_statement_run(bytes, SyncOutcome::kFailed, {3, 4}, prepared);
}

// The same for a value refused before it is sent, as the insert is built while the one before
// it is on its way.
TEST(BatchDifferentialGroup, AnItemRefusedBeforeSendingEndsWhereTheOneStatementRunEnds) {
  const std::string bytes =
      items_of_two_coupons([](ItemFields& item) { item.quantidade = "00A1000"; });
  expect_as_one_statement_run(bytes, SyncOutcome::kFailed, {3, 4});
}

// The back office's own triggers, which drop or change some of the rows a run inserts: every
// batch size tells and decides from what the tables gained, as the one-statement run does, and
// the coupons and items it tells as inserted are those the tables hold.
TEST(BatchDifferentialTriggers, CountsAndDecisionsComeFromWhatTheTablesGained) {
  struct Case {
    const char* name;
    const char* table;
    const char* body;  // of a BEFORE INSERT row trigger
  };
  const Case cases[] = {
      {"items dropped", "sys_cupom_pro",
       "IF NEW.pcf_item % 7 = 3 THEN RETURN NULL; END IF; RETURN NEW;"},
      {"coupons dropped", "sys_cupom_doc",
       "IF NEW.dcf_numero_cupom % 11 = 4 THEN RETURN NULL; END IF; RETURN NEW;"},
      {"coupons stored cancelled", "sys_cupom_doc",
       "IF NEW.dcf_numero_cupom % 5 = 0 THEN NEW.dcf_cancelado := 'S'; END IF; RETURN NEW;"},
  };
  const std::string bytes = scrambled(31, 1200);
  for (const Case& c : cases) {
    const auto prepared = [&c](TestDatabase& db) {
      db.exec(std::string("CREATE FUNCTION back_office_rule() RETURNS trigger LANGUAGE plpgsql "
                          "AS $$BEGIN ") +
              c.body + " END$$; CREATE TRIGGER back_office_rule BEFORE INSERT ON " + c.table +
              " FOR EACH ROW EXECUTE FUNCTION back_office_rule()");
    };
    Shown reference;
    for (const std::int64_t batch : {1, 7, 500}) {
      TestDatabase db;
      prepared(db);
      BackOffice back_office(db.settings());
      back_office.conecta(db.server().host, db.server().password);
      const Shown shown = run(back_office, bytes, batch);
      if (batch == 1) reference = shown;
      expect_shown_alike(shown, reference, batch);
      EXPECT_EQ(shown.count_text, db.query("SELECT count(*) FROM sys_cupom_doc")[0][0].value())
          << c.name << ", batch " << batch;
      EXPECT_EQ(std::to_string(shown.counts.items_inserted),
                db.query("SELECT count(*) FROM sys_cupom_pro")[0][0].value())
          << c.name << ", batch " << batch;
      const RunCounts& counts = shown.counts;
      EXPECT_GT(counts.coupons_dropped + counts.items_dropped + counts.items_coupon_cancelled, 0)
          << c.name;
    }
  }
}

struct Cut {
  const char* name;
  LinkProxy::Cut where;
  int statement;  // of those the run sends once the first batch is shown, from 1
};

void PrintTo(const Cut& cut, std::ostream* out) { *out << cut.name; }

class BatchCutLink : public ::testing::TestWithParam<Cut> {};

// Batches well inside the file, so that the link goes between two of them while more are to be
// sent: a run sends the inserts of up to eight batches ahead of the lines it shows.
constexpr std::int64_t kCutBatch = 100;

TEST_P(BatchCutLink, EndsWithTheBrokenLinkMessageAndTheNextRunCompletes) {
  const Cut cut = GetParam();
  const std::string bytes = scrambled(21, 3000);
  TestDatabase reference_db;
  BackOffice reference_back_office(reference_db.settings());
  reference_back_office.conecta(reference_db.server().host, reference_db.server().password);
  ASSERT_EQ(run(reference_back_office, bytes, 1).outcome, SyncOutcome::kConcluded);

  TestDatabase db;
  LinkProxy proxy(db.server().port);
  ConnectionSettings settings = db.settings();
  settings.port = proxy.port();
  BackOffice back_office(settings);
  ASSERT_TRUE(back_office.conecta("127.0.0.1", db.server().password));
  const Shown shown = run(back_office, bytes, kCutBatch, [&](std::int64_t lines) {
    if (lines == 10) proxy.cut_at(cut.statement, cut.where);
  });
  EXPECT_TRUE(proxy.cut_done());
  EXPECT_EQ(shown.outcome, SyncOutcome::kFailed);
  // Cut while a batch is being sent, the link fails the write; once sent, the read.
  ASSERT_EQ(shown.informations.size(), 1u);
  const std::string& message = shown.informations[0];
  EXPECT_TRUE(message == "Socket error on read. WSAGetLastError return 10054($2746)" ||
              message == "Socket error on write. WSAGetLastError return 10054($2746)")
      << message;
  EXPECT_EQ(shown.messages,
            std::vector<std::string>{"cod. produto: " + last_product_code(shown.log)});
  EXPECT_FALSE(back_office.connected());

  EXPECT_EQ(run(back_office, bytes, kCutBatch).outcome, SyncOutcome::kConcluded);
  EXPECT_EQ(doubled_rows(db), 0);
  EXPECT_EQ(stored_rows(db), stored_rows(reference_db));
}

INSTANTIATE_TEST_SUITE_P(Cuts, BatchCutLink,
                         ::testing::Values(Cut{"next_never_sent", LinkProxy::Cut::kRequest, 1},
                                           Cut{"next_answer_lost", LinkProxy::Cut::kAnswer, 1},
                                           Cut{"second_never_sent", LinkProxy::Cut::kRequest, 2},
                                           Cut{"second_answer_lost", LinkProxy::Cut::kAnswer, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvelo::testing
