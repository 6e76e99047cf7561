// The statements of a batched run. Every value of a batch travels in an array, one element a
// record, whose elements the server reads as the type of the column they meet, so that each
// compares and stores as a parameter of that column would. The types differ from one back
// office to the next: they are read from the catalog once per session, and the texts built
// from them then.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "backoffice/statements.h"

namespace tarvelo {

// The two types of a column: the one a value of unspecified type takes when compared with it
// (the type alone, as "pg_catalog"."bpchar"), and the one it has stored (with its modifier, as
// character(20)). A value is fitted to the modifier as an insert fits it: by the function that
// pg_cast gives the type for its length coercion (taking the value, the modifier and, with three
// arguments, whether the cast is explicit), when the column has a modifier and its type such a
// function. Of a column whose type is a domain, these are of the domain's base type (below
// domains over domains), as the server compares it; the domain's own checks run only where a
// value is stored.
struct ColumnType {
  std::string compared;
  std::string stored;
  int modifier = -1;            // atttypmod, or the domain's typtypmod; -1: none
  std::string length_coercion;  // the function, quoted and schema-qualified; empty: none
  int length_arguments = 0;
  std::string domain;  // the column's domain, quoted and schema-qualified; empty: none
};
using ColumnTypes = std::map<std::string, ColumnType, std::less<>>;

// The types of `column`. Throws DatabaseError when the tables have no such column.
const ColumnType& type_of(const ColumnTypes& types, std::string_view column);
// "::type" of a value compared with `column`, as the column compares it.
std::string as_compared(const ColumnTypes& types, std::string_view column);

// The columns of both tables with their types, in ColumnType's order after the name: the
// modifier, the type's length coercion with its argument count ('' and 0 when it has none), the
// domain ('' when none). $1 and $2 are the tables' names.
inline constexpr Parameter kTableNames[] = {{"the coupon table's name", Kind::kText},
                                            {"the item table's name", Kind::kText}};
inline constexpr Statement kColumnTypes{
    "q_column_types",
    "WITH RECURSIVE c (attname, base, modifier, own) AS ("
    "SELECT a.attname, a.atttypid, a.atttypmod, a.atttypid FROM pg_attribute AS a "
    "WHERE a.attrelid IN (to_regclass($1), to_regclass($2)) AND a.attnum > 0 "
    "AND NOT a.attisdropped UNION ALL "
    "SELECT c.attname, t.typbasetype, t.typtypmod, c.own FROM c "
    "JOIN pg_type AS t ON t.oid = c.base WHERE t.typtype = 'd') "
    "SELECT c.attname, quote_ident(n.nspname) || '.' || quote_ident(t.typname), "
    "format_type(c.base, c.modifier), c.modifier, "
    "coalesce(quote_ident(fn.nspname) || '.' || quote_ident(f.proname), ''), "
    "coalesce(f.pronargs, 0), CASE WHEN c.own = c.base THEN '' "
    "ELSE quote_ident(dn.nspname) || '.' || quote_ident(d.typname) END FROM c "
    "JOIN pg_type AS t ON t.oid = c.base JOIN pg_namespace AS n ON n.oid = t.typnamespace "
    "JOIN pg_type AS d ON d.oid = c.own JOIN pg_namespace AS dn ON dn.oid = d.typnamespace "
    "LEFT JOIN pg_cast AS k ON k.castsource = c.base AND k.casttarget = c.base "
    "AND k.castmethod = 'f' LEFT JOIN pg_proc AS f ON f.oid = k.castfunc "
    "LEFT JOIN pg_namespace AS fn ON fn.oid = f.pronamespace WHERE t.typtype <> 'd'",
    kTableNames};

// The default that an open coupon's dcf_cancelado takes when the insert leaves it out: the
// column's own, else that of its domain nearest to it; NULL when there is none. $1 is the coupon
// table's name.
inline constexpr Statement kCancelledDefault{
    "q_cancelled_default",
    "WITH RECURSIVE a AS (SELECT a.attrelid, a.attnum, a.atttypid FROM pg_attribute AS a "
    "WHERE a.attrelid = to_regclass($1) AND a.attname = 'dcf_cancelado' AND NOT a.attisdropped), "
    "t (oid, depth) AS (SELECT a.atttypid, 0 FROM a UNION ALL SELECT p.typbasetype, t.depth + 1 "
    "FROM t JOIN pg_type AS p ON p.oid = t.oid WHERE p.typtype = 'd') "
    "SELECT coalesce((SELECT pg_get_expr(d.adbin, d.adrelid) FROM a JOIN pg_attrdef AS d "
    "ON d.adrelid = a.attrelid AND d.adnum = a.attnum), (SELECT p.typdefault FROM t "
    "JOIN pg_type AS p ON p.oid = t.oid WHERE p.typdefault IS NOT NULL ORDER BY t.depth LIMIT 1))",
    std::span(kTableNames).first(1)};

// Whether the coupon key's columns compare texts with collations that hold two texts equal only
// when they are the same, as every collation does before PostgreSQL 12 and not every one does
// from 12 on: one row, "t" or "f". $1 is the coupon table's name.
inline constexpr Statement kKeysExactlyCompared{
    "q_keys_exactly_compared",
    "SELECT coalesce(bool_and(coalesce((to_jsonb(l) ->> 'collisdeterministic')::boolean, true)), "
    "true) FROM pg_attribute AS a LEFT JOIN pg_collation AS l ON l.oid = a.attcollation "
    "WHERE a.attrelid = to_regclass($1) AND a.attname IN ('dcf_numero_cupom', 'dcf_serie_ecf') "
    "AND NOT a.attisdropped",
    std::span(kTableNames).first(1)};

// Whether a commit of the session waits for a standby to have its record (synchronous
// replication, which synchronous_commit on and beyond waits for): one row, "t" or "f". Such a
// commit takes the link to the standby's time, so the batched run commits less often.
inline constexpr Statement kCommitsWaitForStandby{
    "q_commits_wait_for_standby",
    "SELECT current_setting('synchronous_standby_names') <> '' AND "
    "current_setting('synchronous_commit') IN ('on', 'remote_write', 'remote_apply')",
    {},
    Sending::kUnprepared};

// Each batch insert's transaction ends with q_insert_committed, which keeps its number ($1) in
// the session as long as that transaction commits; an insert sent before the answer of the one
// before it begins with q_insert_after_committed, which fails (division by zero) unless the
// session keeps that one's number ($1): it inserts nothing unless the one before it was
// committed.
inline constexpr Parameter kInsertNumber[] = {{"the insert's number", Kind::kText}};
inline constexpr Statement kInsertCommitted{
    "q_insert_committed", "SELECT set_config('tarvelo.insert_committed', $1, false)",
    kInsertNumber};
inline constexpr Statement kInsertAfterCommitted{
    "q_insert_after_committed",
    "SELECT 1 / (current_setting('tarvelo.insert_committed', true) IS NOT DISTINCT FROM "
    "$1)::integer",
    kInsertNumber};

// Whether a default as kCancelledDefault gives it (empty for none) stores NULL, as "NULL" or
// "NULL::bpchar" do: then an insert that names the column with NULL stores what one that leaves it
// out would.
bool stores_null(const std::string& default_expression);

// A row of kColumnTypes as its column's types. Throws DatabaseError when a number in it is none.
ColumnType column_type_of(const std::string& compared, const std::string& stored,
                          const std::string& modifier, const std::string& length_coercion,
                          const std::string& length_arguments, const std::string& domain);

// A statement that owns its text, every parameter an array of texts.
struct ArrayStatement {
  ArrayStatement(const char* name, std::string text, std::size_t parameters,
                 Sending sending = Sending::kPrepared)
      : text(std::move(text)),
        arrays(parameters, Parameter{"an array of a batch's values", Kind::kText}),
        statement{name, this->text.c_str(), this->arrays, sending} {}
  ArrayStatement(const ArrayStatement&) = delete;
  ArrayStatement& operator=(const ArrayStatement&) = delete;
  std::string text;
  std::vector<Parameter> arrays;
  Statement statement;
};

// The rows of q_look_up's answer, by the kind its first column gives them (see below).
enum class LookUpRow { kCoupon, kMissingItem, kItemNumber };
// The columns of q_look_up's answer, each at its position in the select list.
enum class LookUpColumn {
  kKind,
  kPlace,
  kSameAs,
  kKeepsForm,
  kRows,
  kOpenRows,
  kOpenKey,
  kCompared,
  kHasItems,
};
// What each column of the answer holds in each kind of row, in the order of LookUpRow: the one
// definition of the select list, which the answer is read by.
struct LookUpSelected {
  LookUpColumn column;
  std::array<const char*, 3> of_row;
};
inline constexpr LookUpSelected kLookUpSelectList[] = {
    {LookUpColumn::kKind, {"0", "1", "2"}},
    {LookUpColumn::kPlace, {"d.ord", "i.ord", "f.ord"}},
    {LookUpColumn::kSameAs, {"d.same_as", "NULL", "f.same_as"}},
    {LookUpColumn::kKeepsForm, {"d.keeps_form", "NULL", "f.keeps_form"}},
    {LookUpColumn::kRows, {"d.all_rows", "NULL", "NULL"}},
    {LookUpColumn::kOpenRows, {"d.open_rows", "NULL", "NULL"}},
    {LookUpColumn::kOpenKey, {"d.open_key", "NULL", "NULL"}},
    {LookUpColumn::kCompared, {"d.compared", "NULL", "NULL"}},
    {LookUpColumn::kHasItems, {"d.has_items", "NULL", "NULL"}},
};
// Each column stands in the list at its own position, which is how the answer is read.
constexpr bool columns_in_order() {
  for (std::size_t i = 0; i < std::size(kLookUpSelectList); ++i) {
    if (static_cast<std::size_t>(kLookUpSelectList[i].column) != i) return false;
  }
  return true;
}
static_assert(columns_in_order());
constexpr int position_of(LookUpColumn column) { return static_cast<int>(column); }
// The text of the kind column for `row`.
constexpr std::string_view kind_of(LookUpRow row) {
  return kLookUpSelectList[0].of_row[static_cast<std::size_t>(row)];
}

// q_look_up's text (see below) for columns of these types.
std::string look_up_text(const ColumnTypes& types);
// The types of the columns q_look_up reads, as the catalog gives them for the tables that
// db/schema.sql makes: what a session may send its first look-up with before it knows.
ColumnTypes schema_look_up_types();

// The statements' texts, owned for as long as the session that prepares them.
//
// q_look_up ($1 numbers, $2 series: a batch's coupon keys, each once; $3 the position of each
// item's coupon key among them, from 1, $4 that of its item number in $5, the batch's item
// numbers, each once): rows in no order, each beginning with its kind and the key's position
// in its array, from 1. Kind 0, a row for every coupon key: the first position of an equal
// key, whether the key is stored as given, the rows with that number and series, the open
// ones (dcf_cancelado null), the dcf_numero of an open one, and the number and series as they
// are compared, as texts joined by character 31, and whether that one open row is the only
// one and has items. Kind 1, a row for each item under such a coupon that has no item of its
// number. Kind 2, a row for each item number that is not the first of those the server holds
// equal or not stored as given: the first position of an equal number, and whether it is.
// q_insert_coupons, q_insert_cancelled_coupons: the coupon insert's columns, one array each,
// inserted in array order; each value is read as its column's type without modifier or domain,
// so that storing it fits or refuses it, as the one-row insert does.
// q_insert_items ($1 numbers, $2 series: the coupons whose keys the server finds, each once; $3
// the dcf_numero of each item's coupon, or NULL for a coupon the same transaction inserted, $4
// then the position of that coupon in $1 and $2, from 1, then the item insert's columns but the
// key): each item under that key or else the key of the one open coupon of its number and
// series, unless that coupon has an item of that number already; an item without either key is
// left out.
// q_insert_keyed_items: the same when every item comes with its coupon's key, which is all it
// reads of the first three arrays: $1 and $2 may be empty.
// q_check_coupons, q_check_cancelled_coupons, q_check_items: the arrays of the
// three inserts, every value made what its column would store, its domain's checks run (the
// item's number and series what they are compared as), then text, of which only the total
// length comes back: they read no table and write nothing, and fail on the first value the
// insert would refuse, with the insert's message.
class BatchStatements {
 public:
  // Throws DatabaseError when a column the statements need is missing from `types`.
  // `server_version` as libpq gives it, since the texts can say more to newer servers.
  // `keys_exactly_compared` as kKeysExactlyCompared answers.
  BatchStatements(const ColumnTypes& types, int server_version, bool keys_exactly_compared = true);
  BatchStatements(const BatchStatements&) = delete;
  BatchStatements& operator=(const BatchStatements&) = delete;

  const Statement& look_up() const { return look_up_.statement; }
  const Statement& insert_coupons(bool cancelled) const {
    return cancelled ? insert_cancelled_coupons_.statement : insert_coupons_.statement;
  }
  // With `keyed`, the statement for items that all come with their coupon's key.
  const Statement& insert_items(bool keyed) const {
    return keyed ? insert_keyed_items_.statement : insert_items_.statement;
  }
  const Statement& check_coupons(bool cancelled) const {
    return cancelled ? check_cancelled_coupons_.statement : check_coupons_.statement;
  }
  const Statement& check_items() const { return check_items_.statement; }
  // Whether pcf_item is compared as a number (an integer type or numeric), so that two item
  // numbers are equal when their values are.
  bool items_compared_as_numbers() const { return items_compared_as_numbers_; }
  // Whether two coupon keys are equal exactly when their compared texts (as q_look_up gives
  // them) are: the number a whole number, the series a text compared by its characters.
  bool coupon_keys_compared_as_texts() const { return coupon_keys_compared_as_texts_; }

 private:
  ArrayStatement look_up_;
  ArrayStatement insert_coupons_;
  ArrayStatement insert_cancelled_coupons_;
  ArrayStatement insert_items_;
  ArrayStatement insert_keyed_items_;
  ArrayStatement check_coupons_;
  ArrayStatement check_cancelled_coupons_;
  ArrayStatement check_items_;
  bool items_compared_as_numbers_;
  bool coupon_keys_compared_as_texts_;
};

}  // namespace tarvelo
