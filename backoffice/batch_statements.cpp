#include "backoffice/batch_statements.h"

#include <array>
#include <charconv>
#include <span>
#include <string_view>
#include <vector>

#include "backoffice/database_error.h"

namespace tarvelo {
namespace {

// The item insert's columns after pcf_numero, which the server finds from the coupon.
constexpr auto kItemColumns = std::span(kItem).subspan<1>();

const ColumnType& type_of(const ColumnTypes& types, std::string_view column) {
  const auto found = types.find(column);
  if (found == types.end()) {
    throw DatabaseError("the back-office tables have no column " + std::string(column));
  }
  return found->second;
}

// "::type" of a value compared with column, and of one stored in it.
std::string as_compared(const ColumnTypes& types, std::string_view column) {
  return "::" + type_of(types, column).compared;
}
std::string as_stored(const ColumnTypes& types, std::string_view column) {
  return "::" + type_of(types, column).stored;
}

// v.column as the insert stores it: cast to the type it is compared as, then fitted to the
// column's modifier as an assignment fits it, not explicitly, so that a text too long is refused
// instead of cut; last made the column's domain, which then cuts nothing and runs its checks.
std::string as_assigned(const ColumnTypes& types, std::string_view column) {
  const ColumnType& type = type_of(types, column);
  std::string value = "v." + std::string(column) + "::" + type.compared;
  if (type.modifier >= 0 && !type.length_coercion.empty()) {
    // The third argument, where there is one, says whether the cast is explicit: it is not.
    const std::string not_explicit = type.length_arguments == 3 ? ", false" : "";
    value = type.length_coercion + "(" + value + ", " + std::to_string(type.modifier) +
            not_explicit + ")";
  }
  if (type.domain.empty()) return value;
  return "(" + value + ")::" + type.domain;
}

int number_of(const std::string& text) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) {
    throw DatabaseError("the catalog gave \"" + text + "\" where a number belongs");
  }
  return number;
}

// An array parameter whose elements are read as `type`, named `name` in the statement.
struct Typed {
  std::string name;
  std::string type;  // empty: text
};

// "unnest($1::type1[], ..., $n::typen[]) WITH ORDINALITY AS v(name1, ..., namen, ord)", the
// parameters numbered from `first`. Read as the type a value meets, the elements take no cast
// of their own.
std::string typed_arrays(const std::vector<Typed>& columns, std::size_t first = 1) {
  std::string from = "unnest(";
  std::string names;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) {
      from += ", ";
      names += ", ";
    }
    const std::string& type = columns[i].type;
    from += "$" + std::to_string(i + first) + "::" + (type.empty() ? "text" : type) + "[]";
    names += columns[i].name;
  }
  return from + ") WITH ORDINALITY AS v(" + names + ", ord)";
}

// The same with every element a text.
template <typename Names>
std::string arrays(const Names& names) {
  std::vector<Typed> columns;
  for (const auto& name : names) columns.push_back({std::string(name), ""});
  return typed_arrays(columns);
}

bool compared_as_number(const ColumnType& type) {
  return type.compared == "pg_catalog.int2" || type.compared == "pg_catalog.int4" ||
         type.compared == "pg_catalog.int8" || type.compared == "pg_catalog.numeric";
}

// A column's values as the type they are compared as.
Typed compared(const ColumnTypes& types, std::string_view column, std::string name = {}) {
  return {name.empty() ? std::string(column) : std::move(name), type_of(types, column).compared};
}

// Each batch's coupon key once, with what the tables hold for it; each item with the items its
// coupon's one open row holds under its number, read a coupon at a time, and only of a coupon
// that has items. The coupon rows come first (kind 0), then the
// item rows (kind 1), each in array order. The coupons' answers are read twice, which makes the
// server compute them once.
std::string look_up_text(const ColumnTypes& t) {
  return "WITH k AS (SELECT v.ord, v.numero, v.serie FROM " +
         typed_arrays(
             {compared(t, "dcf_numero_cupom", "numero"), compared(t, "dcf_serie_ecf", "serie")}) +
         "), d AS (SELECT k.ord, min(k.ord) OVER (PARTITION BY k.numero, k.serie) AS same_as, "
         "k.numero = k.numero" +
         as_stored(t, "dcf_numero_cupom") + " AND k.serie = k.serie" +
         as_stored(t, "dcf_serie_ecf") +
         " AS keeps_form, x.all_rows, x.open_rows, x.open_key, y.has_items, "
         "k.numero::text || chr(31) || k.serie::text AS compared "
         "FROM k CROSS JOIN LATERAL (SELECT count(*) AS all_rows, "
         "count(*) FILTER (WHERE c.dcf_cancelado IS NULL) AS open_rows, "
         "min(c.dcf_numero::text) FILTER (WHERE c.dcf_cancelado IS NULL) AS open_key "
         "FROM sys_cupom_doc AS c WHERE c.dcf_numero_cupom = k.numero "
         "AND c.dcf_serie_ecf = k.serie) AS x CROSS JOIN LATERAL (SELECT count(*) > 0 AS "
         "has_items FROM (SELECT FROM sys_cupom_pro AS q WHERE x.open_rows = 1 "
         "AND q.pcf_numero = x.open_key" +
         as_compared(t, "pcf_numero") +
         " LIMIT 1) AS s) AS y), "
         "i AS (SELECT v.ord, v.coupon, v.item FROM " +
         typed_arrays({{"coupon", "pg_catalog.int8"}, compared(t, "pcf_item", "item")}, 3) +
         "), s AS (SELECT d.ord AS coupon, p.item, p.rows FROM d CROSS JOIN LATERAL "
         "(SELECT p.pcf_item AS item, count(*) AS rows FROM sys_cupom_pro AS p "
         "WHERE d.has_items AND p.pcf_numero = d.open_key" +
         as_compared(t, "pcf_numero") +
         " GROUP BY p.pcf_item) AS p), j AS (SELECT i.ord, min(i.ord) OVER (PARTITION BY i.item) "
         "AS same_as, "
         "i.item = i.item" +
         as_stored(t, "pcf_item") +
         " AS keeps_form, coalesce(s.rows, 0) AS rows FROM i LEFT JOIN s ON s.coupon = i.coupon "
         "AND s.item = i.item) "
         "SELECT 0, d.ord, d.same_as, d.keeps_form, d.all_rows, d.open_rows, d.open_key, "
         "d.compared FROM d UNION ALL SELECT 1, j.ord, j.same_as, j.keeps_form, j.rows, NULL, "
         "NULL, NULL FROM j ORDER BY 1, 2";
}

std::string insert_coupons_text(const ColumnTypes& t, std::size_t columns) {
  std::string names;
  std::string values;
  std::vector<Typed> arguments;
  for (std::size_t i = 0; i < columns; ++i) {
    const std::string name = kCupomDoc[i].column;
    names += (i > 0 ? ", " : "") + name;
    values += (i > 0 ? ", v." : "v.") + name;
    arguments.push_back(compared(t, name));
  }
  return "INSERT INTO sys_cupom_doc (" + names + ") SELECT " + values + " FROM " +
         typed_arrays(arguments) + " ORDER BY v.ord";
}

// An item comes with the key of its coupon's open row when that row was stored before the
// batch; else its coupon is one the batch inserts, whose key the server finds once for all of
// its items, and none when there is not exactly one open row. Before PostgreSQL 12 a WITH query
// is always computed once; from 12 on, only when it says so.
std::string insert_items_text(const ColumnTypes& t, int server_version) {
  std::string names = "pcf_numero";
  std::string values = "r.chave";
  std::vector<Typed> arguments{compared(t, "dcf_numero_cupom", "numero"),
                               compared(t, "dcf_serie_ecf", "serie"),
                               compared(t, "pcf_numero", "given")};
  for (const Parameter& column : kItemColumns) {
    const std::string name = column.column;
    names += ", " + name;
    values += ", r." + name;
    arguments.push_back(compared(t, name));
  }
  const std::string once = server_version >= 120000 ? "MATERIALIZED " : "";
  // A guard that repeats two rules the run has decided already (sync/record_rules.h,
  // item_left_out and item_decision): only under the one open coupon, only an item not there
  // yet. The batch differential tests hold the two to the same rows.
  return "WITH v AS (SELECT * FROM " + typed_arrays(arguments) + "), n AS " + once +
         "(SELECT g.numero, g.serie, o.chave FROM (SELECT DISTINCT v.numero, v.serie FROM v "
         "WHERE v.given IS NULL) AS g CROSS JOIN LATERAL (SELECT min(c.dcf_numero::text)" +
         as_compared(t, "pcf_numero") +
         " AS chave FROM sys_cupom_doc AS c WHERE c.dcf_numero_cupom = g.numero "
         "AND c.dcf_serie_ecf = g.serie AND c.dcf_cancelado IS NULL HAVING count(*) = 1) AS o), "
         "r AS (SELECT v.*, coalesce(v.given, n.chave) AS chave FROM v LEFT JOIN n "
         "ON v.given IS NULL AND n.numero = v.numero AND n.serie = v.serie) "
         "INSERT INTO sys_cupom_pro (" +
         names + ") SELECT " + values +
         " FROM r WHERE r.chave IS NOT NULL AND NOT EXISTS (SELECT 1 FROM sys_cupom_pro AS p "
         "WHERE p.pcf_numero = r.chave AND p.pcf_item = r.pcf_item) ORDER BY r.ord";
}

// One number comes back. Every value is turned into text, which no plan can leave out: a
// subquery's unused column may be dropped, and a count of what is never null may become a
// count of rows.
template <typename Names>
std::string check_text(const std::string& values, const Names& names) {
  return "SELECT sum(length(ROW(" + values + ")::text)) FROM " + arrays(names);
}

std::string check_coupons_text(const ColumnTypes& t, std::size_t columns) {
  std::string values;
  std::vector<const char*> arguments;
  for (std::size_t i = 0; i < columns; ++i) {
    values += (i > 0 ? ", " : "") + as_assigned(t, kCupomDoc[i].column);
    arguments.push_back(kCupomDoc[i].column);
  }
  return check_text(values, arguments);
}

std::string check_items_text(const ColumnTypes& t) {
  std::string values = "v.numero" + as_compared(t, "dcf_numero_cupom") + ", v.serie" +
                       as_compared(t, "dcf_serie_ecf");
  std::vector<const char*> arguments{"numero", "serie"};
  for (const Parameter& column : kItemColumns) {
    values += ", " + as_assigned(t, column.column);
    arguments.push_back(column.column);
  }
  return check_text(values, arguments);
}

}  // namespace

bool stores_null(const std::string& default_expression) {
  return default_expression.empty() || default_expression == "NULL" ||
         default_expression.starts_with("NULL::");
}

ColumnType column_type_of(const std::string& compared, const std::string& stored,
                          const std::string& modifier, const std::string& length_coercion,
                          const std::string& length_arguments, const std::string& domain) {
  return {compared, stored, number_of(modifier), length_coercion, number_of(length_arguments),
          domain};
}

BatchStatements::BatchStatements(const ColumnTypes& types, int server_version)
    : look_up_("q_look_up", look_up_text(types), 4),
      insert_coupons_("q_insert_coupons", insert_coupons_text(types, std::size(kCupomDoc) - 1),
                      std::size(kCupomDoc) - 1),
      insert_cancelled_coupons_("q_insert_cancelled_coupons",
                                insert_coupons_text(types, std::size(kCupomDoc)),
                                std::size(kCupomDoc)),
      insert_items_("q_insert_items", insert_items_text(types, server_version),
                    kItemColumns.size() + 3),
      check_coupons_("q_check_coupons", check_coupons_text(types, std::size(kCupomDoc) - 1),
                     std::size(kCupomDoc) - 1),
      check_cancelled_coupons_("q_check_cancelled_coupons",
                               check_coupons_text(types, std::size(kCupomDoc)),
                               std::size(kCupomDoc)),
      check_items_("q_check_items", check_items_text(types), kItemColumns.size() + 2),
      items_compared_as_numbers_(compared_as_number(type_of(types, "pcf_item"))) {}

}  // namespace tarvelo
