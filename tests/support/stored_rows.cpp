#include "tests/support/stored_rows.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

namespace tarvelo::testing {
namespace {

// The quotes tell a NULL from the text 'NULL' and from an empty text, printed as ''.
void print_table(std::string_view name, const std::vector<Row>& rows, std::ostream& out) {
  out << "\n  " << name << " (" << rows.size() << "):";
  for (const Row& row : rows) {
    out << "\n    (";
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) out << ", ";
      if (row[i]) {
        out << '\'' << *row[i] << '\'';
      } else {
        out << "NULL";
      }
    }
    out << ')';
  }
}

}  // namespace

StoredRows stored_rows(const TestDatabase& db) {
  StoredRows rows;
  rows.coupons = db.query(
      "SELECT dcf_numero_cupom, dcf_empresa, dcf_serie_ecf, dcf_cod_cliente, dcf_ddigitado, "
      "dcf_dmovimento, dcf_cod_vendedor, dcf_tipo_doc, dcf_usuario, dcf_obs, dcf_valor_entrada, "
      "dcf_valor_desconto, dcf_cancelado FROM sys_cupom_doc");
  // The inner join swaps the assigned key for the coupon's number and series, so an item without a
  // coupon row would not appear.
  rows.items = db.query(
      "SELECT d.dcf_numero_cupom, d.dcf_serie_ecf, p.pcf_item, p.pcf_cod_produto, "
      "p.pcf_quantidade, p.pcf_tpreco_venda, p.pcf_codaliq "
      "FROM sys_cupom_pro p JOIN sys_cupom_doc d ON d.dcf_numero = p.pcf_numero");
  // sorted here, as texts, so that rows_not_in can walk them
  std::sort(rows.coupons.begin(), rows.coupons.end());
  std::sort(rows.items.begin(), rows.items.end());
  return rows;
}

void PrintTo(const StoredRows& rows, std::ostream* out) {
  print_table("coupons", rows.coupons, *out);
  print_table("items", rows.items, *out);
}

// Counts groups, not surplus rows: a coupon held three times adds 1, as does one held twice.
std::int64_t doubled_rows(const TestDatabase& db) {
  return std::stoll(
      db.scalar("SELECT (SELECT count(*) FROM (SELECT 1 FROM sys_cupom_doc "
                "GROUP BY dcf_numero_cupom, dcf_serie_ecf HAVING count(*) > 1) c) + "
                "(SELECT count(*) FROM (SELECT 1 FROM sys_cupom_pro "
                "GROUP BY pcf_numero, pcf_item HAVING count(*) > 1) i)"));
}

StoredRows rows_not_in(const StoredRows& part, const StoredRows& whole) {
  StoredRows missing;
  std::set_difference(part.coupons.begin(), part.coupons.end(), whole.coupons.begin(),
                      whole.coupons.end(), std::back_inserter(missing.coupons));
  std::set_difference(part.items.begin(), part.items.end(), whole.items.begin(), whole.items.end(),
                      std::back_inserter(missing.items));
  return missing;
}

}  // namespace tarvelo::testing
