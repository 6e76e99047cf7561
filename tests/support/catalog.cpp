#include "tests/support/catalog.h"

#include <string>

namespace tarvelo::testing {

ColumnTypes column_types(const TestDatabase& db) {
  ColumnTypes types;
  for (const auto& row : db.query(std::string("PREPARE t AS ") + kColumnTypes.text +
                                  "; EXECUTE t('sys_cupom_doc', 'sys_cupom_pro')")) {
    types[*row[0]] = column_type_of(*row[1], *row[2], *row[3], *row[4], *row[5], *row[6]);
  }
  return types;
}

}  // namespace tarvelo::testing
