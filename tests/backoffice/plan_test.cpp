// The look-ups stay on the tables' indexes with parameters of unspecified type: a parameter
// typed numeric against an integer column would make the server scan the whole table.
#include <gtest/gtest.h>

#include <string>

#include "backoffice/batch_statements.h"
#include "backoffice/statements.h"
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

// The batch look-ups, and the look-ups inside the item insert, probe the indexes once a key, on
// both schemas, with the casts each schema's types call for.
TEST(Plans, BatchLookUpsAreIndexScansOnBothSchemas) {
  for (const bool other : {false, true}) {
    TestDatabase db;
    if (other) db.exec(kOtherSchema);
    db.exec(
        "INSERT INTO sys_cupom_doc (dcf_numero_cupom, dcf_empresa, dcf_serie_ecf, dcf_cancelado) "
        "SELECT g, 1, 'ECF' || (g % 4), CASE WHEN g % 10 = 0 THEN 'S' END "
        "FROM generate_series(1, 5000) g");
    db.exec(
        "INSERT INTO sys_cupom_pro (pcf_numero, pcf_item, pcf_cod_produto) "
        "SELECT d.dcf_numero, i, 1000 + i FROM sys_cupom_doc d, generate_series(1, 3) i");
    db.exec("ANALYZE sys_cupom_doc; ANALYZE sys_cupom_pro");
    ColumnTypes types;
    for (const auto& row : db.query(std::string("PREPARE t AS ") + kColumnTypes.text +
                                    "; EXECUTE t('sys_cupom_doc', 'sys_cupom_pro')")) {
      types[*row[0]] = column_type_of(*row[1], *row[2], *row[3], *row[4], *row[5], *row[6]);
    }
    const BatchStatements batch(types, 150000);
    const struct {
      const Statement& statement;
      std::string arguments;
    } cases[] = {
        {batch.look_up(), "'{123,0124,77}', '{ECF3,ECF0,ECF1}', '{1,2,1}', '{1,2,3}', '{2,1,3}'"},
        {batch.insert_items(false),
         "'{123}', '{ECF3}', '{NULL,4711}', '{1,NULL}', '{4,1}', '{7,7}', "
         "'{1,1}', '{1,1}', '{T,T}', 2"},
        {batch.insert_items(true),
         "'{}', '{}', '{4712,4711}', '{4,1}', '{7,7}', "
         "'{1,1}', '{1,1}', '{T,T}', 2"},
    };
    for (const std::string mode : {"force_custom_plan", "force_generic_plan"}) {
      for (const auto& c : cases) {
        const std::string plan = plan_of(db, c.statement, c.arguments, mode);
        const std::string context =
            std::string(c.statement.name) + (other ? " other " : " own ") + mode + "\n" + plan;
        EXPECT_NE(plan.find("Index"), std::string::npos) << context;
        EXPECT_EQ(plan.find("Seq Scan"), std::string::npos) << context;
      }
    }
  }
}

}  // namespace
}  // namespace tarvelo::testing
