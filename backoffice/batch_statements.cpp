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

// "::type" of a value stored in column.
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

// "unnest($1::type1[], ..., $n::typen[]) WITH ORDINALITY AS alias(name1, ..., namen, ord)",
// the parameters numbered from `first`. Read as the type a value meets, the elements take no
// cast of their own.
std::string typed_arrays(const std::vector<Typed>& columns, std::size_t first = 1,
                         const std::string& alias = "v") {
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
  return from + ") WITH ORDINALITY AS " + alias + "(" + names + ", ord)";
}

// The same with every element a text.
template <typename Names>
std::string arrays(const Names& names) {
  std::vector<Typed> columns;
  for (const auto& name : names) columns.push_back({std::string(name), ""});
  return typed_arrays(columns);
}

bool compared_as_whole_number(const ColumnType& type) {
  return type.compared == "pg_catalog.int2" || type.compared == "pg_catalog.int4" ||
         type.compared == "pg_catalog.int8";
}

bool compared_as_number(const ColumnType& type) {
  return compared_as_whole_number(type) || type.compared == "pg_catalog.numeric";
}

// A text type whose text form, with a collation that holds equal only the same texts, tells
// equal values: bpchar's drops the trailing blanks that its comparison ignores.
bool compared_as_text(const ColumnType& type) {
  return type.compared == "pg_catalog.text" || type.compared == "pg_catalog.\"varchar\"" ||
         type.compared == "pg_catalog.bpchar";
}

// A column's values as the type they are compared as.
Typed compared(const ColumnTypes& types, std::string_view column, std::string name = {}) {
  return {name.empty() ? std::string(column) : std::move(name), type_of(types, column).compared};
}

}  // namespace

const ColumnType& type_of(const ColumnTypes& types, std::string_view column) {
  const auto found = types.find(column);
  if (found == types.end()) {
    throw DatabaseError("the back-office tables have no column " + std::string(column));
  }
  return found->second;
}

std::string as_compared(const ColumnTypes& types, std::string_view column) {
  return "::" + type_of(types, column).compared;
}

namespace {

// The select list of one kind of q_look_up's rows, as kLookUpSelectList has it.
std::string selected(LookUpRow row) {
  std::string list = "SELECT ";
  for (const LookUpSelected& column : kLookUpSelectList) {
    if (column.column != LookUpColumn::kKind) list += ", ";
    list += column.of_row[static_cast<std::size_t>(row)];
  }
  return list;
}

}  // namespace

// Each batch's coupon key once, with what the tables hold for it; each item whose coupon's one
// open row has items, against those items, read once for the coupon; each item number once,
// with the first number the server holds equal. The rows come in no order, each naming its
// place: every coupon key (kind 0), the items missing under a coupon that has items (kind 1),
// the numbers that are not the first of their value or not stored as given (kind 2). So a run
// that finds everything and one that inserts everything get a row a coupon key. Keys the
// server holds equal are found by hashing, not sorting, and the coupons' answers are read more
// than once, which makes the server compute them once. A batch none of whose coupons has items,
// as in a file's first run, reads no item. Each table is read by a lateral subquery that
// aggregates, which no plan turns into a join: an index probe once a key, whatever the
// statistics say of the tables.
std::string look_up_text(const ColumnTypes& t) {
  return "WITH k AS (SELECT v.ord, v.numero, v.serie FROM " +
         typed_arrays(
             {compared(t, "dcf_numero_cupom", "numero"), compared(t, "dcf_serie_ecf", "serie")}) +
         "), e AS (SELECT k.numero, k.serie, min(k.ord) AS same_as FROM k "
         "GROUP BY k.numero, k.serie), "
         "d AS (SELECT k.ord, e.same_as, k.numero = k.numero" +
         as_stored(t, "dcf_numero_cupom") + " AND k.serie = k.serie" +
         as_stored(t, "dcf_serie_ecf") +
         " AS keeps_form, x.all_rows, x.open_rows, x.open_key, y.has_items, "
         "k.numero::text || chr(31) || k.serie::text AS compared "
         "FROM k JOIN e ON e.numero = k.numero AND e.serie = k.serie "
         "CROSS JOIN LATERAL (SELECT count(*) AS all_rows, "
         "count(*) FILTER (WHERE c.dcf_cancelado IS NULL) AS open_rows, "
         "min(c.dcf_numero::text) FILTER (WHERE c.dcf_cancelado IS NULL) AS open_key "
         "FROM sys_cupom_doc AS c WHERE c.dcf_numero_cupom = k.numero "
         "AND c.dcf_serie_ecf = k.serie) AS x CROSS JOIN LATERAL (SELECT count(*) > 0 AS "
         "has_items FROM (SELECT FROM sys_cupom_pro AS q WHERE x.open_rows = 1 "
         "AND q.pcf_numero = x.open_key" +
         as_compared(t, "pcf_numero") +
         " LIMIT 1) AS s) AS y), "
         "n AS (SELECT v.ord, v.item FROM " +
         typed_arrays({compared(t, "pcf_item", "item")}, 5) +
         "), f AS (SELECT n.ord, g.same_as, n.item = n.item" + as_stored(t, "pcf_item") +
         " AS keeps_form FROM n JOIN (SELECT n.item, min(n.ord) AS same_as FROM n "
         "GROUP BY n.item) AS g ON g.item = n.item), "
         "i AS (SELECT v.ord, v.coupon, n.item FROM " +
         typed_arrays({{"coupon", "pg_catalog.int8"}, {"number", "pg_catalog.int8"}}, 3) +
         " JOIN n ON n.ord = v.number), "
         "s AS (SELECT d.ord AS coupon, p.item, p.rows FROM d CROSS JOIN LATERAL "
         "(SELECT p.pcf_item AS item, count(*) AS rows FROM sys_cupom_pro AS p "
         "WHERE p.pcf_numero = d.open_key" +
         as_compared(t, "pcf_numero") + " GROUP BY p.pcf_item) AS p WHERE d.has_items) " +
         selected(LookUpRow::kCoupon) + " FROM d UNION ALL " + selected(LookUpRow::kMissingItem) +
         " "
         // An outer join, its filter one that cannot make it an anti join, and the coupon's
         // answer found by its place, computed once: joined otherwise, a plan may look for a
         // coupon's items, or for the coupon, once an item.
         "FROM i LEFT JOIN s ON s.coupon = i.coupon AND s.item = i.item "
         "WHERE coalesce(s.rows, 0) = 0 "
         "AND (SELECT array_agg(d.has_items ORDER BY d.ord) FROM d)[i.coupon::pg_catalog.int4] "
         "AND EXISTS (SELECT FROM d WHERE d.has_items) UNION ALL " +
         selected(LookUpRow::kItemNumber) + " FROM f WHERE f.same_as <> f.ord OR NOT f.keeps_form";
}

namespace {

// `insert` (after the WITH queries `ctes` it reads, each followed by ", ") as a statement that
// fails, storing nothing, unless the rows the server added (`stored`, each `returning`) meet
// `expected`: the run's counts and later decisions come from what the tables gained, so a
// trigger or rule of the back office that drops or changes a row refuses the batch, which the
// one-statement run then does row by row.
std::string counted(const std::string& ctes, const std::string& insert,
                    const std::string& returning, const std::string& expected) {
  return "WITH " + ctes + "stored AS (" + insert + " RETURNING " + returning + ") SELECT 1 / (" +
         expected + ")::pg_catalog.int4 FROM stored";
}

std::string parameter(std::size_t number) { return "$" + std::to_string(number); }

// After the columns' arrays: how many coupons the insert stores, and how many of them open (as
// the look-ups find them: dcf_cancelado null), or -1 where that is not foreseen.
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
  return counted("",
                 "INSERT INTO sys_cupom_doc (" + names + ") SELECT " + values + " FROM " +
                     typed_arrays(arguments) + " ORDER BY v.ord",
                 "dcf_cancelado",
                 "count(*) = " + parameter(columns + 1) + " AND (" + parameter(columns + 2) +
                     " < 0 OR count(*) FILTER (WHERE stored.dcf_cancelado IS NULL) = " +
                     parameter(columns + 2) + ")");
}

// The item inserts' columns, as named in the insert and as values of `row`, and the arrays they
// read after the coupons' numbers and series: the coupon's given key, for the key search the
// position of the item's coupon among those numbers and series, then every column but the key.
struct ItemInsertParts {
  std::string names = "pcf_numero";
  std::string values;
  std::vector<Typed> arguments;
};

ItemInsertParts item_insert_parts(const ColumnTypes& t, const std::string& row,
                                  const std::string& key, bool searched) {
  ItemInsertParts parts{.values = row + "." + key,
                        .arguments = {compared(t, "pcf_numero", "given")}};
  if (searched) parts.arguments.push_back({"coupon", "pg_catalog.int8"});
  for (const Parameter& column : kItemColumns) {
    const std::string name = column.column;
    parts.names += ", " + name;
    parts.values += ", " + row + "." + name;
    parts.arguments.push_back(compared(t, name));
  }
  return parts;
}

// The guard of both item inserts. It repeats two rules the run has decided already
// (sync/record_rules.h, item_left_out and item_decision): only under the one open coupon, only
// an item not there yet. The batch differential tests hold the two to the same rows.
// OFFSET 0 keeps the NOT EXISTS a subquery run once an item, which can only probe the index by
// both columns: as a join, statistics that take the table for empty (an ANALYZE in a first run's
// first moments) make it read the whole table, or its index, for every batch.
std::string item_guard(const std::string& row, const std::string& key) {
  return " WHERE " + row + "." + key +
         " IS NOT NULL AND NOT EXISTS (SELECT 1 FROM sys_cupom_pro AS p WHERE p.pcf_numero = " +
         row + "." + key + " AND p.pcf_item = " + row + ".pcf_item OFFSET 0) ORDER BY " + row +
         ".ord";
}

// An item comes with the key of its coupon's open row when that row was stored before the
// batch; else its coupon is one the batch inserts, whose key the server finds once for all of
// its items, and none when there is not exactly one open row. Each such coupon comes once in
// the first two arrays, so that the items' arrays are read once, as a join's outer side, not
// kept as a table of their own; the search, an aggregate in a lateral subquery, probes the coupon
// index once a coupon whatever the statistics say. Before PostgreSQL 12 a WITH query is always
// computed once; from 12 on, only when it says so.
// After the arrays: how many items it stores.
std::string insert_items_text(const ColumnTypes& t, int server_version) {
  const ItemInsertParts parts = item_insert_parts(t, "r", "chave", true);
  const std::string once = server_version >= 120000 ? "MATERIALIZED " : "";
  const std::string keys =
      "n AS " + once + "(SELECT g.ord, o.chave FROM " +
      typed_arrays(
          {compared(t, "dcf_numero_cupom", "numero"), compared(t, "dcf_serie_ecf", "serie")}, 1,
          "g") +
      " CROSS JOIN LATERAL (SELECT min(c.dcf_numero::text)" + as_compared(t, "pcf_numero") +
      " AS chave FROM sys_cupom_doc AS c WHERE c.dcf_numero_cupom = g.numero "
      "AND c.dcf_serie_ecf = g.serie AND c.dcf_cancelado IS NULL HAVING count(*) = 1) AS o), ";
  const std::string insert = "INSERT INTO sys_cupom_pro (" + parts.names + ") SELECT " +
                             parts.values +
                             " FROM (SELECT v.*, coalesce(v.given, n.chave) AS chave FROM " +
                             typed_arrays(parts.arguments, 3) +
                             " LEFT JOIN n ON n.ord = v.coupon) AS r" + item_guard("r", "chave");
  return counted(keys, insert, "1", "count(*) = " + parameter(parts.arguments.size() + 3));
}

// As insert_items_text for items that all come with their coupon's key, which is all it reads
// of the coupons: the first two arrays may be empty.
std::string insert_keyed_items_text(const ColumnTypes& t) {
  const ItemInsertParts parts = item_insert_parts(t, "v", "given", false);
  std::vector<Typed> arguments{compared(t, "dcf_numero_cupom", "numero"),
                               compared(t, "dcf_serie_ecf", "serie")};
  arguments.insert(arguments.end(), parts.arguments.begin(), parts.arguments.end());
  return counted("",
                 "INSERT INTO sys_cupom_pro (" + parts.names + ") SELECT " + parts.values +
                     " FROM " + typed_arrays(arguments) + item_guard("v", "given"),
                 "1", "count(*) = " + parameter(arguments.size() + 1));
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

ColumnTypes schema_look_up_types() {
  ColumnType integer;
  integer.compared = "pg_catalog.int4";
  integer.stored = "integer";
  ColumnType serie;
  serie.compared = serie.length_coercion = "pg_catalog.\"varchar\"";
  serie.stored = "character varying(20)";
  serie.modifier = 24;
  serie.length_arguments = 3;
  return {{"dcf_numero_cupom", integer},
          {"dcf_serie_ecf", serie},
          {"pcf_numero", integer},
          {"pcf_item", integer}};
}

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

BatchStatements::BatchStatements(const ColumnTypes& types, int server_version,
                                 bool keys_exactly_compared)
    : look_up_("q_look_up", look_up_text(types), 5),
      insert_coupons_("q_insert_coupons", insert_coupons_text(types, std::size(kCupomDoc) - 1),
                      std::size(kCupomDoc) + 1),
      insert_cancelled_coupons_("q_insert_cancelled_coupons",
                                insert_coupons_text(types, std::size(kCupomDoc)),
                                std::size(kCupomDoc) + 2),
      insert_items_("q_insert_items", insert_items_text(types, server_version),
                    kItemColumns.size() + 5),
      insert_keyed_items_("q_insert_keyed_items", insert_keyed_items_text(types),
                          kItemColumns.size() + 4),
      check_coupons_("q_check_coupons", check_coupons_text(types, std::size(kCupomDoc) - 1),
                     std::size(kCupomDoc) - 1),
      check_cancelled_coupons_("q_check_cancelled_coupons",
                               check_coupons_text(types, std::size(kCupomDoc)),
                               std::size(kCupomDoc)),
      check_items_("q_check_items", check_items_text(types), kItemColumns.size() + 2),
      items_compared_as_numbers_(compared_as_number(type_of(types, "pcf_item"))),
      coupon_keys_compared_as_texts_(keys_exactly_compared &&
                                     compared_as_whole_number(type_of(types, "dcf_numero_cupom")) &&
                                     compared_as_text(type_of(types, "dcf_serie_ecf"))) {}

}  // namespace tarvelo
