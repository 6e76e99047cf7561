// The look-ups stay on the tables' indexes with parameters of unspecified type: a parameter
// typed numeric against an integer column would make the server scan the whole table.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "backoffice/batch_statements.h"
#include "backoffice/statements.h"
#include "tests/support/catalog.h"
#include "tests/support/domain_schema.h"
#include "tests/support/other_schema.h"
#include "tests/support/test_server.h"

namespace tarvelo::testing {
namespace {

// The plan of `statement` prepared as the back-office connection prepares it (no parameter
// types), executed with `arguments` as untyped literals.
std::string plan_of(const TestDatabase& db, const Statement& statement,
                    const std::string& arguments, const std::string& plan_cache_mode,
                    const std::string& types = "") {
  const std::string execute =
      statement.parameters.empty() ? "EXECUTE s" : "EXECUTE s(" + arguments + ")";
  std::string plan;
  for (const auto& row : db.query("SET plan_cache_mode = " + plan_cache_mode + "; PREPARE s" +
                                  types + " AS " + statement.text + "; EXPLAIN " + execute)) {
    plan += row[0].value_or("") + "\n";
  }
  return plan;
}

void fill(const TestDatabase& db) {
  db.exec(
      "INSERT INTO sys_cupom_doc (dcf_numero_cupom, dcf_empresa, dcf_serie_ecf, dcf_cancelado) "
      "SELECT g, 1, 'ECF' || (g % 4), CASE WHEN g % 10 = 0 THEN 'S' END "
      "FROM generate_series(1, 5000) g");
  db.exec(
      "INSERT INTO sys_cupom_pro (pcf_numero, pcf_item, pcf_cod_produto) "
      "SELECT d, i, 1000 + i FROM generate_series(1, 5000) d, generate_series(1, 3) i");
  db.exec("ANALYZE sys_cupom_doc; ANALYZE sys_cupom_pro");
}

TEST(Plans, LookUpsAreIndexScans) {
  TestDatabase db;
  fill(db);

  const struct {
    const Statement& statement;
    std::string arguments;
  } cases[] = {
      {kUltCupomServ, ""},
      {kConsultaDoc, "'123', 'ECF3'"},
      {kConsultaDocAberto, "'123', 'ECF3'"},
      {kConsultaCpPro, "'4711', '2'"},
  };
  for (const std::string mode : {"force_custom_plan", "force_generic_plan"}) {
    for (const auto& c : cases) {
      const std::string plan = plan_of(db, c.statement, c.arguments, mode);
      EXPECT_NE(plan.find("Index"), std::string::npos) << c.statement.name << " " << mode << "\n"
                                                       << plan;
      EXPECT_EQ(plan.find("Seq Scan"), std::string::npos) << c.statement.name << " " << mode << "\n"
                                                          << plan;
    }
  }
}

// The fault the untyped parameters avoid, so that the test above is seen to catch it.
TEST(Plans, NumericParameterAgainstIntegerColumnWouldScanTheTable) {
  TestDatabase db;
  fill(db);
  const std::string plan =
      plan_of(db, kConsultaDoc, "'123', 'ECF3'", "force_generic_plan", "(numeric, text)");
  EXPECT_NE(plan.find("Seq Scan"), std::string::npos) << plan;
}

// An array literal of `count` elements, element(i) for i from 0.
template <typename Element>
std::string array_of(int count, Element element) {
  std::string text = "'{";
  for (int i = 0; i < count; ++i) text += (i > 0 ? "," : "") + element(i);
  return text + "}'";
}

std::string repeated(int count, const std::string& value) {
  return array_of(count, [&](int) { return value; });
}

// Coupons numbered first to last, a tenth of them cancelled, with three items each.
std::string coupons_with_items(int first, int last) {
  const std::string from = std::to_string(first);
  const std::string to = std::to_string(last);
  return "INSERT INTO sys_cupom_doc (dcf_numero_cupom, dcf_empresa, dcf_serie_ecf, "
         "dcf_cancelado) SELECT g, 1, 'ECF' || (g % 4), CASE WHEN g % 10 = 0 THEN 'S' END "
         "FROM generate_series(" +
         from + ", " + to +
         ") g; INSERT INTO sys_cupom_pro (pcf_numero, pcf_item, pcf_cod_produto) "
         "SELECT d.dcf_numero, i, 1000 + i FROM sys_cupom_doc d, generate_series(1, 3) i "
         "WHERE d.dcf_numero_cupom BETWEEN " +
         from + " AND " + to;
}

// What the statistics may say of the tables that a run fills: those of an ANALYZE
// (autovacuum's, or anyone's) in a first run's first moments, and those of full tables.
struct Statistics {
  std::string name;
  std::string before;  // on the empty tables
  int first;           // the first coupon then stored, up to coupon 5,000
  std::string after;   // once they hold those
};

std::vector<Statistics> statistics_cases() {
  const std::string analyze = "ANALYZE sys_cupom_doc; ANALYZE sys_cupom_pro";
  return {
      {"analysed empty", analyze, 1, ""},
      // An insert on its way when the ANALYZE comes: its pages are counted and none of its
      // rows, so that the tables pass for empty however many pages they gain.
      {"analysed while the first rows were on their way",
       "BEGIN; " + coupons_with_items(1, 400) + "; ROLLBACK; " + analyze, 1, ""},
      {"analysed with a few hundred rows", coupons_with_items(1, 100) + "; " + analyze, 101, ""},
      {"analysed full", "", 1, analyze},
  };
}

// A batch statement with arguments of a batch's size, and what its probes of sys_cupom_pro
// must name (nothing when it reads no table).
struct BatchCase {
  const Statement& statement;
  std::string arguments;
  std::vector<std::string> item_key;
};

// A first run's batch of 1,000 coupons not stored yet, each with items 1 to 5; for the items
// that come with their coupon's key, `stored_keys`: the keys of 1,000 coupons stored before,
// each five times, as an array literal.
std::vector<BatchCase> batch_cases(const BatchStatements& batch, const std::string& stored_keys) {
  constexpr int kCoupons = 1000;
  constexpr int kItems = 5 * kCoupons;
  const std::string numbers = array_of(kCoupons, [](int i) { return std::to_string(10001 + i); });
  const std::string series =
      array_of(kCoupons, [](int i) { return "ECF" + std::to_string(i % 4); });
  const std::string item_coupons =
      array_of(kItems, [](int i) { return std::to_string(i / 5 + 1); });
  const std::string item_numbers =
      array_of(kItems, [](int i) { return std::to_string(i % 5 + 1); });
  const std::string item_values = item_numbers + ", " + repeated(kItems, "4711") + ", " +
                                  repeated(kItems, "1") + ", " + repeated(kItems, "2.5") + ", " +
                                  repeated(kItems, "T");
  std::string coupon_values = numbers + ", " + repeated(kCoupons, "1") + ", " + series;
  for (const char* value : {"1", "2024-06-13", "2024-06-13", "1", "8", "1", "...", "10.5", "0"}) {
    coupon_values += ", " + repeated(kCoupons, value);
  }
  const std::vector<std::string> both = {"pcf_numero", "pcf_item"};
  return {
      {batch.look_up(),
       numbers + ", " + series + ", " + item_coupons + ", " + item_numbers + ", '{1,2,3,4,5}'",
       {"pcf_numero"}},
      // The inserts' last values: how many rows they store (and, of coupons, how many open).
      {batch.insert_coupons(false), coupon_values + ", 1000, 1000", {}},
      {batch.insert_coupons(true),
       coupon_values + ", " + repeated(kCoupons, "S") + ", 1000, 0",
       {}},
      {batch.insert_items(false),
       numbers + ", " + series + ", " + repeated(kItems, "NULL") + ", " + item_coupons + ", " +
           item_values + ", 5000",
       both},
      {batch.insert_items(true), "'{}', '{}', " + stored_keys + ", " + item_values + ", 5000",
       both},
  };
}

// The scans of a back-office table in an EXPLAIN's lines, each its header and properties.
std::vector<std::string> table_scans(const std::string& plan) {
  const std::regex scan(R"(\bon sys_cupom_(doc|pro)\b)");
  const std::regex next_node(R"(^\s*(->|SubPlan|InitPlan|CTE ))");
  std::vector<std::string> scans;
  std::istringstream lines(plan);
  bool in_scan = false;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_search(line, next_node)) in_scan = false;
    if (std::regex_search(line, scan) && line.find("Insert on") == std::string::npos) {
      scans.push_back(line);
      in_scan = true;
    } else if (in_scan) {
      scans.back() += "\n" + line;
    }
  }
  return scans;
}

// Whether a scan probes its table's index by all of `columns`: an index scan (or a bitmap scan
// of the table, which reads its index) whose condition names each of them.
bool probes_by(const std::string& scan, const std::vector<std::string>& columns) {
  const bool by_index = scan.find("Index Scan") != std::string::npos ||
                        scan.find("Index Only Scan") != std::string::npos;
  const bool by_bitmap = scan.find("Bitmap Heap Scan") != std::string::npos;
  const auto condition = scan.find(by_bitmap ? "Recheck Cond:" : "Index Cond:");
  if (!(by_index || by_bitmap) || condition == std::string::npos) return false;
  const std::string text = scan.substr(condition, scan.find('\n', condition) - condition);
  for (const std::string& column : columns) {
    if (text.find(column) == std::string::npos) return false;
  }
  return true;
}

// Tables of the schema of `db` filled as `statistics` says, their statistics with them.
void fill(const TestDatabase& db, const char* schema, const Statistics& statistics) {
  if (*schema != '\0') db.exec(schema);
  if (!statistics.before.empty()) db.exec(statistics.before);
  db.exec(coupons_with_items(statistics.first, 5000));
  if (!statistics.after.empty()) db.exec(statistics.after);
}

// Every batch statement reads the tables only by probing their indexes once a key, by every
// column of the key it has, whatever the statistics say of the tables and with custom plans as
// with generic ones: a plan that reads a table whole, or an index without a key (kept, hashed or
// sorted for every batch), takes longer with every batch the run stores. On the three schemas,
// with the casts each one's types call for.
TEST(Plans, BatchStatementsProbeTheIndexesWhateverTheStatistics) {
  const struct {
    const char* name;
    const char* sql;  // run on db/schema.sql's tables
  } schemas[] = {{"own", ""}, {"other", kOtherSchema}, {"domain", kDomainSchema}};
  const std::vector<std::string> coupon_key = {"dcf_numero_cupom", "dcf_serie_ecf"};
  for (const auto& schema : schemas) {
    for (const Statistics& statistics : statistics_cases()) {
      TestDatabase db;
      fill(db, schema.sql, statistics);
      const BatchStatements batch(column_types(db), 150000);
      const std::string stored_keys =
          "'" +
          db.scalar(
              "SELECT array_agg(k.dcf_numero ORDER BY k.dcf_numero, i) FROM (SELECT "
              "dcf_numero FROM sys_cupom_doc ORDER BY dcf_numero DESC LIMIT 1000) AS k, "
              "generate_series(1, 5) AS i") +
          "'";
      for (const std::string mode : {"force_custom_plan", "force_generic_plan"}) {
        for (const BatchCase& c : batch_cases(batch, stored_keys)) {
          const std::string plan = plan_of(db, c.statement, c.arguments, mode);
          const std::string context = std::string(c.statement.name) + ", schema " + schema.name +
                                      ", " + statistics.name + ", " + mode + "\n" + plan;
          const std::vector<std::string> scans = table_scans(plan);
          EXPECT_EQ(scans.empty(), c.item_key.empty()) << context;
          for (const std::string& scan : scans) {
            const bool items = scan.find("sys_cupom_pro") != std::string::npos;
            EXPECT_TRUE(probes_by(scan, items ? c.item_key : coupon_key)) << scan << "\n"
                                                                          << context;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tarvelo::testing
