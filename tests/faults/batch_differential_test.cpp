// Runs in batches against the one-statement run: random files with repeated, cancelled and
// misplaced coupons, items of unknown coupons and keys written in other forms, into tables
// already holding part of the file, doubled coupons and keys that differ only in form, on both
// schemas. Every batch size leaves the same rows and shows the same log, progress, dialogs and
// count; a value refused in a batch fails as it fails there; a cut link mid-batch ends the run
// with the broken-link message and the next run completes the tables.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/faults/fault_support.h"
#include "tests/faults/tcp_relay.h"
#include "tests/support/other_schema.h"

namespace tarvelo::testing {
namespace {

std::vector<std::string> split_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t lf; (lf = bytes.find('\n', start)) != std::string::npos; start = lf + 1) {
    lines.push_back(bytes.substr(start, lf + 1 - start));
  }
  return lines;
}

// Each coupon's items right after it, as a printer that writes a coupon at a time would, so that
// a batch holds coupons and their items together.
std::vector<std::string> interleaved(const std::vector<std::string>& lines) {
  std::multimap<std::string, std::string> items;  // by coupon number
  for (const std::string& line : lines) {
    if (line.starts_with("E15")) items.emplace(line.substr(46, 6), line);
  }
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    if (line.starts_with("E15")) continue;
    out.push_back(line);
    if (!line.starts_with("E14")) continue;
    const auto [first, last] = items.equal_range(line.substr(52, 6));
    for (auto item = first; item != last; ++item) out.push_back(item->second);
    items.erase(first, last);
  }
  for (const auto& [coo, line] : items) out.push_back(line);
  return out;
}

// The generated file with its coupons and items shuffled about: interleaved for even seeds;
// repeated, dropped or moved after their items; series with blanks at the end (one key in a
// char column, another in a varchar); coupon numbers of items with a blank in place of a
// leading zero.
std::string scrambled(std::uint32_t seed, std::int64_t lines) {
  std::mt19937 random(seed);
  auto chance = [&](unsigned percent) { return random() % 100 < percent; };
  std::vector<std::string> in = split_lines(generated_mfd(seed, lines));
  if (seed % 2 == 0) in = interleaved(in);
  std::vector<std::string> out;
  std::vector<std::string> repeats;
  for (std::size_t i = 0; i < in.size(); ++i) {
    std::string line = in[i];
    const bool coupon = line.starts_with("E14");
    const bool item = line.starts_with("E15");
    if ((coupon || item) && chance(5)) line.replace(3, 20, "BE09101010001122    ");
    if (item && line[46] == '0' && chance(5)) line[46] = ' ';
    if (coupon && chance(3)) continue;
    if (coupon && chance(4)) repeats.push_back(line);
    if (coupon && chance(3) && i + 1 < in.size()) {
      out.push_back(in[++i]);  // its first item comes first
    }
    out.push_back(line);
    if (!repeats.empty() && chance(10)) {
      out.push_back(repeats.back());
      repeats.pop_back();
    }
  }
  std::string bytes;
  for (const std::string& line : out) bytes += line;
  return bytes;
}

// The coupon line halfway between line `after` and the last coupon line made a new coupon with
// a date that no date column takes.
std::string with_refused_date(std::string bytes, std::int64_t after) {
  std::vector<std::string> lines = split_lines(bytes);
  std::vector<std::size_t> coupons;
  for (std::size_t i = static_cast<std::size_t>(after); i < lines.size(); ++i) {
    if (lines[i].starts_with("E14")) coupons.push_back(i);
  }
  if (coupons.empty()) return bytes;
  std::string& line = lines[coupons[coupons.size() / 2]];
  line.replace(52, 6, "999999");
  line.replace(58, 8, "20240230");
  bytes.clear();
  for (const std::string& l : lines) bytes += l;
  return bytes;
}

// What a run showed, in the order it showed it.
struct Shown {
  std::vector<std::string> log;
  std::vector<std::int64_t> positions;
  std::vector<std::string> informations;
  std::vector<std::string> messages;
  std::string count_text;
  SyncOutcome outcome;
  bool operator==(const Shown&) const = default;
};

SyncOutcome run(BackOffice& banco, const std::string& bytes, std::int64_t batch, Shown* shown,
                const std::function<void(std::int64_t)>& after_line = {}) {
  TempDir folder;
  SyncRequest request{.empresa = "1", .usuario = "3"};
  request.input_file = folder.write("MFD.txt", bytes);
  request.batch = batch;
  RecordingHost host;
  std::vector<std::int64_t> positions;
  host.on_pending = [&](std::int64_t lines) {
    positions.push_back(lines);
    if (after_line) after_line(lines);
  };
  const SyncOutcome outcome = sincroniza(host, banco, request);
  if (shown != nullptr) {
    *shown = {host.log, positions, host.informations, host.messages, host.count_text, outcome};
  }
  return outcome;
}

// Tables as a back office might hold them before the run: the scenario's schema, part of the
// file brought in by an earlier run, doubled coupons and keys that differ from the file's
// only in form.
void prepare(const TestDatabase& db, bool other_schema, const std::string& bytes,
             std::int64_t earlier_lines) {
  if (other_schema) db.exec(kOtherSchema);
  BackOffice banco(db.settings());
  banco.conecta(db.server().host, db.server().password);
  run(banco, first_lines(bytes, earlier_lines), 1, nullptr);
  db.exec(
      "INSERT INTO sys_cupom_doc (dcf_numero_cupom, dcf_empresa, dcf_serie_ecf) "
      "SELECT dcf_numero_cupom, 1, dcf_serie_ecf FROM sys_cupom_doc WHERE dcf_numero % 7 = 3");
  db.exec(
      "INSERT INTO sys_cupom_doc (dcf_numero_cupom, dcf_empresa, dcf_serie_ecf) "
      "SELECT g, 1, 'BE09101010001122' FROM generate_series(1, 600, 5) g");
}

// Every row with the keys the database gave, in the order it gave them.
std::vector<Row> every_row(const TestDatabase& db) {
  std::vector<Row> rows = db.query("SELECT * FROM sys_cupom_doc ORDER BY dcf_numero");
  for (Row& row : db.query("SELECT * FROM sys_cupom_pro ORDER BY 1, 2")) rows.push_back(row);
  return rows;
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
  BackOffice reference_banco(reference_db.settings());
  reference_banco.conecta(reference_db.server().host, reference_db.server().password);
  Shown reference;
  run(reference_banco, bytes, 1, &reference);
  ASSERT_EQ(reference.outcome,
            scenario.refused_value ? SyncOutcome::kFailed : SyncOutcome::kConcluded);

  for (const std::int64_t batch : {2, 7, 500}) {
    TestDatabase db;
    prepare(db, scenario.other_schema, bytes, earlier);
    BackOffice banco(db.settings());
    banco.conecta(db.server().host, db.server().password);
    Shown shown;
    run(banco, bytes, batch, &shown);
    EXPECT_TRUE(shown == reference) << "batch " << batch;
    EXPECT_EQ(shown.log.size(), reference.log.size()) << "batch " << batch;
    EXPECT_EQ(shown.informations, reference.informations) << "batch " << batch;
    EXPECT_EQ(shown.messages, reference.messages) << "batch " << batch;
    EXPECT_EQ(shown.count_text, reference.count_text) << "batch " << batch;
    EXPECT_TRUE(stored_rows(db) == stored_rows(reference_db)) << "batch " << batch;
    if (!scenario.refused_value) {
      // A batch that failed took keys that its rollback left unused; otherwise they agree too.
      EXPECT_TRUE(every_row(db) == every_row(reference_db)) << "batch " << batch;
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

struct Cut {
  const char* name;
  LinkProxy::Cut where;
  int statement;  // after the first batch: 1 the next batch's look-ups, 2 its inserts
};

void PrintTo(const Cut& cut, std::ostream* out) { *out << cut.name; }

class BatchCutLink : public ::testing::TestWithParam<Cut> {};

TEST_P(BatchCutLink, EndsWithTheBrokenLinkMessageAndTheNextRunCompletes) {
  const Cut cut = GetParam();
  const std::string bytes = scrambled(21, 3000);
  TestDatabase reference_db;
  BackOffice reference_banco(reference_db.settings());
  reference_banco.conecta(reference_db.server().host, reference_db.server().password);
  ASSERT_EQ(run(reference_banco, bytes, 1, nullptr), SyncOutcome::kConcluded);

  TestDatabase db;
  LinkProxy proxy(db.server().port);
  ConnectionSettings settings = db.settings();
  settings.port = proxy.port();
  BackOffice banco(settings);
  ASSERT_TRUE(banco.conecta("127.0.0.1", db.server().password));
  Shown shown;
  run(banco, bytes, SyncRequest::kDefaultBatch, &shown, [&](std::int64_t lines) {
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
  EXPECT_FALSE(banco.connected());

  EXPECT_EQ(run(banco, bytes, SyncRequest::kDefaultBatch, nullptr), SyncOutcome::kConcluded);
  EXPECT_EQ(doubled_rows(db), 0);
  EXPECT_TRUE(stored_rows(db) == stored_rows(reference_db));
}

INSTANTIATE_TEST_SUITE_P(Cuts, BatchCutLink,
                         ::testing::Values(Cut{"lookups_never_sent", LinkProxy::Cut::kRequest, 1},
                                           Cut{"lookups_answer_lost", LinkProxy::Cut::kAnswer, 1},
                                           Cut{"inserts_never_sent", LinkProxy::Cut::kRequest, 2},
                                           Cut{"inserts_answer_lost", LinkProxy::Cut::kAnswer, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvelo::testing
