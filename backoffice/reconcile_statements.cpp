#include "backoffice/reconcile_statements.h"

#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "backoffice/database_error.h"

namespace tarvelo {
namespace {

// "::type" of a value compared with a stored one: a number or a date is made what the insert
// would store (numeric(15,2) rounds), a text stays whole, so that a text the column would cut
// still differs.
std::string as_stored_uncut(const ColumnTypes& types, std::string_view column) {
  const ColumnType& type = type_of(types, column);
  const bool text = type.compared == "pg_catalog.text" ||
                    type.compared == "pg_catalog.\"varchar\"" ||
                    type.compared == "pg_catalog.bpchar";
  return "::" + (text ? type.compared : type.stored);
}

// "unnest($first::text[], ...) WITH ORDINALITY AS v(names..., ord)"
std::string text_arrays(const std::vector<std::string>& names, std::size_t first) {
  std::string from = "unnest(";
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    from += (i > 0 ? ", $" : "$") + std::to_string(first + i) + "::text[]";
    list += (i > 0 ? ", " : "") + names[i];
  }
  return from + ") WITH ORDINALITY AS v(" + list + ", ord)";
}

// A select list padded with NULLs to kReconcileColumns texts.
std::string padded(const std::vector<std::string>& columns) {
  std::string list;
  for (std::size_t i = 0; i < kReconcileColumns; ++i) {
    list += (i > 0 ? ", " : "") + (i < columns.size() ? columns[i] : std::string("NULL"));
  }
  return list;
}

// NULL when `value` is the row's `column`; otherwise "=" and the row's value (nothing more
// for NULL), so that only what differs is made text.
std::string difference(const std::string& value, const std::string& column) {
  return "CASE WHEN " + value + " IS DISTINCT FROM " + column + " THEN '=' || coalesce(" + column +
         "::text, '') END";
}

// difference() of each value of the file, made what its column stores, against that column of
// `row`.
void add_differences(std::vector<std::string>& columns, const ColumnTypes& t,
                     const std::string& row,
                     std::initializer_list<std::pair<const char*, const char*>> values) {
  for (const auto& [value, column] : values) {
    columns.push_back(difference(value + as_stored_uncut(t, column), row + "." + column));
  }
}

// Each coupon against every row of its number and series, each row probed by the index once a
// key (a lateral subquery that OFFSET 0 keeps from becoming a join): a row a stored row, or one
// without a key.
std::string coupon_rows(const ColumnTypes& t) {
  std::vector<std::string> columns{
      "'0'",
      "k.ord::text",
      "c.dcf_numero::text",
      "k.numero::text",
      "k.serie::text",
      "(EXISTS (SELECT FROM sys_cupom_pro AS p WHERE p.pcf_numero = c.dcf_numero))::text"};
  add_differences(columns, t, "c",
                  {{"k.data", "dcf_ddigitado"},
                   {"k.data", "dcf_dmovimento"},
                   {"k.liquido", "dcf_valor_entrada"},
                   {"k.descv", "dcf_valor_desconto"},
                   {"$1", "dcf_empresa"}});
  columns.push_back(
      "CASE WHEN k.cancelado::boolean IS DISTINCT FROM (c.dcf_cancelado IS NOT NULL) "
      "THEN '=' || coalesce(c.dcf_cancelado::text, '') END");
  return "SELECT " + padded(columns) +
         " FROM k LEFT JOIN LATERAL (SELECT * FROM sys_cupom_doc AS c "
         "WHERE c.dcf_numero_cupom = k.numero AND c.dcf_serie_ecf = k.serie OFFSET 0) AS c ON true";
}

// The items of a batch grouped by their coupon as the file gives it, each group's coupon rows and
// their items read once (the server computes a WITH query read more than once once), the file's
// items matched with those by hashing: a row a stored item of an item's number, or one without a
// key.
std::string item_rows(const ColumnTypes& t) {
  std::vector<std::string> matched{
      "'1'", "ig.ord::text", "s.pcf_numero::text", "s.pcf_item::text", "ig.grp::text", "NULL"};
  add_differences(matched, t, "s",
                  {{"ig.produto", "pcf_cod_produto"},
                   {"ig.quantidade", "pcf_quantidade"},
                   {"ig.total", "pcf_tpreco_venda"},
                   {"ig.aliq", "pcf_codaliq"}});
  const std::vector<std::string> groups{"'2'",
                                        "g.grp::text",
                                        "coalesce(n.all_rows, 0)::text",
                                        "coalesce(n.open_rows, 0)::text",
                                        "g.numero::text",
                                        "g.serie::text"};
  std::vector<std::string> extra{"'3'",  "s.grp::text", "s.pcf_numero::text", "s.pcf_item::text",
                                 "NULL", "NULL"};
  for (const char* column : kItemColumns) {
    extra.push_back("'=' || coalesce(s." + std::string(column) + "::text, '')");
  }
  return "SELECT " + padded(matched) +
         " FROM ig LEFT JOIN s ON s.grp = ig.grp AND s.pcf_item = ig.item UNION ALL SELECT " +
         padded(groups) +
         " FROM g LEFT JOIN (SELECT gd.grp, count(*) AS all_rows, count(*) FILTER (WHERE gd.open) "
         "AS open_rows FROM gd GROUP BY gd.grp) AS n ON n.grp = g.grp UNION ALL SELECT " +
         padded(extra) +
         " FROM s WHERE NOT EXISTS (SELECT FROM ig WHERE ig.grp = s.grp AND ig.item = s.pcf_item)";
}

std::string batch_text(const ColumnTypes& t) {
  const std::string numero = as_compared(t, "dcf_numero_cupom");
  const std::string serie = as_compared(t, "dcf_serie_ecf");
  return "WITH k AS (SELECT v.ord, v.numero" + numero + " AS numero, v.serie" + serie +
         " AS serie, v.data, v.liquido, v.descv, v.cancelado FROM " +
         text_arrays({"numero", "serie", "data", "liquido", "descv", "cancelado"}, 2) +
         "), ig AS (SELECT v.ord, v.numero" + numero + " AS numero, v.serie" + serie +
         " AS serie, v.item" + as_compared(t, "pcf_item") +
         " AS item, v.produto, v.quantidade, v.total, v.aliq, v.grp::bigint AS grp FROM " +
         text_arrays({"numero", "serie", "item", "produto", "quantidade", "total", "aliq", "grp"},
                     8) +
         "), g AS (SELECT ig.numero, ig.serie, ig.grp FROM ig WHERE ig.ord = ig.grp), "
         "gd AS (SELECT g.grp, c.dcf_numero, c.dcf_cancelado IS NULL AS open FROM g "
         "CROSS JOIN LATERAL (SELECT c.dcf_numero, c.dcf_cancelado FROM sys_cupom_doc AS c "
         "WHERE c.dcf_numero_cupom = g.numero AND c.dcf_serie_ecf = g.serie OFFSET 0) AS c), "
         "s AS (SELECT gd.grp, p.* FROM gd CROSS JOIN LATERAL (SELECT p.pcf_numero, "
         "p.pcf_item, p.pcf_cod_produto, p.pcf_quantidade, p.pcf_tpreco_venda, p.pcf_codaliq "
         "FROM sys_cupom_pro AS p WHERE p.pcf_numero = gd.dcf_numero OFFSET 0) AS p) " +
         coupon_rows(t) + " UNION ALL " + item_rows(t);
}

std::string stored_coupon_values(const std::string& row) {
  std::string list;
  for (const char* column : kCouponColumns) {
    list += ", " + row + "." + column + "::text";
  }
  return list;
}

// The span's rows are read between the file's runs of consecutive numbers only, each gap by the
// coupon index, so that the rows the file holds are not read at all.
std::string span_text(const ColumnTypes& t) {
  const std::string numero = as_compared(t, "dcf_numero_cupom");
  const std::string date = as_compared(t, "dcf_dmovimento");
  return "SELECT c.dcf_numero::text, c.dcf_numero_cupom::text" + stored_coupon_values("c") +
         " FROM unnest($6" + numero + "[], $7" + numero +
         "[]) AS g(after, before) CROSS JOIN LATERAL (SELECT * FROM sys_cupom_doc AS c "
         "WHERE c.dcf_serie_ecf = $1" +
         as_compared(t, "dcf_serie_ecf") +
         " AND c.dcf_numero_cupom > g.after AND c.dcf_numero_cupom < g.before"
         " AND c.dcf_numero_cupom BETWEEN $2" +
         numero + " AND $3" + numero + " AND c.dcf_dmovimento >= $4::date" + date +
         " AND c.dcf_dmovimento < ($5::date + 1)" + date +
         " OFFSET 0) AS c WHERE c.dcf_numero_cupom::text <> ALL ($8::text[]) "
         "ORDER BY c.dcf_numero_cupom, c.dcf_numero";
}

std::string items_of_text(const ColumnTypes& t) {
  std::string values;
  for (const char* column : kItemColumns) values += ", p." + std::string(column) + "::text";
  return "SELECT c.dcf_numero_cupom::text, p.pcf_numero::text, p.pcf_item::text" + values +
         " FROM unnest($2" + as_compared(t, "dcf_numero_cupom") +
         "[]) AS n(numero) CROSS JOIN LATERAL (SELECT c.dcf_numero, c.dcf_numero_cupom "
         "FROM sys_cupom_doc AS c WHERE c.dcf_numero_cupom = n.numero AND c.dcf_serie_ecf = $1" +
         as_compared(t, "dcf_serie_ecf") +
         " OFFSET 0) AS c CROSS JOIN LATERAL (SELECT * FROM sys_cupom_pro AS p "
         "WHERE p.pcf_numero = c.dcf_numero OFFSET 0) AS p "
         "ORDER BY c.dcf_numero_cupom, p.pcf_numero, p.pcf_item";
}

}  // namespace

bool whole_number_column(const ColumnTypes& types, const char* column) {
  const ColumnType& type = type_of(types, column);
  if (type.compared == "pg_catalog.int2" || type.compared == "pg_catalog.int4" ||
      type.compared == "pg_catalog.int8") {
    return true;
  }
  // numeric's modifier is its precision and scale, shifted, plus 4.
  return type.compared == "pg_catalog.numeric" && type.modifier >= 4 &&
         ((type.modifier - 4) & 0xFFFF) == 0;
}

ReconcileStatements::ReconcileStatements(const ColumnTypes& types)
    : batch_("q_reconcile", batch_text(types), 15, Sending::kUnprepared),
      span_("q_reconcile_span", span_text(types), 8, Sending::kUnprepared),
      items_of_("q_reconcile_items_of", items_of_text(types), 2, Sending::kUnprepared) {}

}  // namespace tarvelo
