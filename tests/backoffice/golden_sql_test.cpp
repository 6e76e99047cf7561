// The batch statements and the reconcile's, as they are built from the catalog's types, for each
// test schema, against
// the files of tests/backoffice/golden/, where a reviewer reads them: a statement built otherwise
// fails here, showing the difference. After a change meant to alter them, run this test with
// TARVELO_UPDATE_GOLDEN=1 set, which writes the files anew, and read their diff.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backoffice/batch_statements.h"
#include "backoffice/reconcile_statements.h"
#include "tests/support/catalog.h"
#include "tests/support/domain_schema.h"
#include "tests/support/other_schema.h"
#include "tests/support/test_server.h"

namespace tarvelo::testing {
namespace {

// Whether a WITH query ("name AS (") starts at `at`.
bool with_query_at(const std::string& sql, std::size_t at) {
  std::size_t end = at;
  while (end < sql.size() &&
         (std::isalnum(static_cast<unsigned char>(sql[end])) != 0 || sql[end] == '_')) {
    ++end;
  }
  return end > at && sql.compare(end, 5, " AS (") == 0;
}

// One clause a line, indented by its parentheses, so that a statement reads as a tree: a line
// breaks before the keywords that start a clause (not the FROM of IS DISTINCT FROM) and after the
// comma between two WITH queries.
std::string readable(const std::string& sql) {
  static const std::vector<std::string> clauses = {
      " FROM ",     " WHERE ",    " CROSS JOIN ", " LEFT JOIN ", " JOIN ",   " UNION ALL ",
      " ORDER BY ", " GROUP BY ", " HAVING ",     " RETURNING ", " SELECT ", " INSERT INTO "};
  static const std::string kDistinct = " IS DISTINCT FROM ";
  std::string text;
  int depth = 0;
  bool quoted = false;
  auto new_line = [&] {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    text += "\n" + std::string(2 * static_cast<std::size_t>(depth), ' ');
  };
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (c == '\'') quoted = !quoted;
    if (!quoted && sql.compare(i, kDistinct.size(), kDistinct) == 0) {
      text += kDistinct.substr(0, kDistinct.size() - 1);
      i += kDistinct.size() - 2;
      continue;
    }
    if (!quoted) {
      const std::string* clause = nullptr;
      for (const std::string& keyword : clauses) {
        if (clause == nullptr && sql.compare(i, keyword.size(), keyword) == 0) clause = &keyword;
      }
      if (clause != nullptr && !text.empty()) {
        new_line();
        text += clause->substr(1, clause->size() - 2);  // the keyword, then its blank
        i += clause->size() - 2;
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')') --depth;
      if (c == ',' && depth == 0 && sql.compare(i, 2, ", ") == 0 && i > 0 && sql[i - 1] == ')' &&
          with_query_at(sql, i + 2)) {
        text += ",";
        new_line();
        ++i;
        continue;
      }
    }
    text += c;
  }
  return text;
}

std::string golden(const BatchStatements& batch, const ReconcileStatements& reconcile) {
  std::string text;
  for (const Statement* statement :
       {&batch.look_up(), &batch.insert_coupons(false), &batch.insert_coupons(true),
        &batch.insert_items(false), &batch.insert_items(true), &batch.check_coupons(false),
        &batch.check_coupons(true), &batch.check_items(), &reconcile.batch(), &reconcile.span(),
        &reconcile.items_of()}) {
    text += std::string("-- ") + statement->name + "\n" + readable(statement->text) + ";\n\n";
  }
  return text;
}

TEST(GoldenSql, StatementsAsBuiltForEachSchema) {
  const struct {
    const char* name;
    const char* schema;  // run on db/schema.sql's tables
  } schemas[] = {
      {"own", ""},
      {"other", kOtherSchema},
      {"domain", kDomainSchema},
      {"text_item_numbers", "ALTER TABLE sys_cupom_pro ALTER pcf_item TYPE varchar(3)"},
  };
  const bool update = std::getenv("TARVELO_UPDATE_GOLDEN") != nullptr;
  for (const auto& s : schemas) {
    TestDatabase db;
    if (*s.schema != '\0') db.exec(s.schema);
    // The texts a PostgreSQL 15 session builds, whatever server the tests run on.
    const ColumnTypes types = column_types(db);
    const std::string built = golden(BatchStatements(types, 150000), ReconcileStatements(types));
    const std::filesystem::path file =
        std::filesystem::path(TARVELO_GOLDEN_DIR) / (std::string(s.name) + ".sql");
    if (update) std::ofstream(file, std::ios::binary) << built;
    EXPECT_EQ(read_bytes(file), built) << file;
  }
}

}  // namespace
}  // namespace tarvelo::testing
