// The statements of a batched run. Every value of a batch travels in an array, one element a
// record, whose elements the server reads as the type of the column they meet, so that each
// compares and stores as a parameter of that column would. The types differ from one back
// office to the next: they are read from the catalog once per session, and the texts built
// from them then.
#pragma once

#include <map>
#include <string>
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

// Whether a default as kCancelledDefault gives it (empty for none) stores NULL, as "NULL" or
// "NULL::bpchar" do: then an insert that names the column with NULL stores what one that leaves it
// out would.
bool stores_null(const std::string& default_expression);

// A row of kColumnTypes as its column's types. Throws DatabaseError when a number in it is none.
ColumnType column_type_of(const std::string& compared, const std::string& stored,
                          const std::string& modifier, const std::string& length_coercion,
                          const std::string& length_arguments, const std::string& domain);

// The statements' texts, owned for as long as the session that prepares them.
//
// q_look_up ($1 numbers, $2 series: a batch's coupon keys, each once; $3 the position of each
// item's coupon key among them, from 1, and $4 its item number): first a row for every coupon
// key in array order, then one for every item, each beginning with 0 or 1 (which of the two)
// and the key's position in its array, from 1. A coupon key's row goes on with the first
// position of an equal key, whether the key is stored as given, the rows with that number and
// series, the open ones (dcf_cancelado null), the dcf_numero of an open one, and the number and
// series as they are compared, as texts joined by character 31. An item's row goes on with the
// first position of an equal item number, whether it is stored as given, and the items with
// that number whose coupon is the one open coupon of that number and series (0 when there is
// not exactly one).
// q_insert_coupons, q_insert_cancelled_coupons: the coupon insert's columns, one array each,
// inserted in array order; each value is read as its column's type without modifier or domain,
// so that storing it fits or refuses it, as the one-row insert does.
// q_insert_items ($1 numbers, $2 series, $3 the dcf_numero of each item's coupon, or NULL for a
// coupon the same transaction inserted, then the item insert's columns but the key): each item
// under that key or else the key of the one open coupon of its number and series, unless that
// coupon has an item of that number already; an item without either key is left out.
// q_check_coupons, q_check_cancelled_coupons, q_check_items: the arrays of the
// three inserts, every value made what its column would store, its domain's checks run (the
// item's number and series what they are compared as), then text, of which only the total
// length comes back: they read no table and write nothing, and fail on the first value the
// insert would refuse, with the insert's message.
class BatchStatements {
 public:
  // Throws DatabaseError when a column the statements need is missing from `types`.
  // `server_version` as libpq gives it, since the texts can say more to newer servers.
  BatchStatements(const ColumnTypes& types, int server_version);
  BatchStatements(const BatchStatements&) = delete;
  BatchStatements& operator=(const BatchStatements&) = delete;

  const Statement& look_up() const { return look_up_.statement; }
  const Statement& insert_coupons(bool cancelado) const {
    return cancelado ? insert_cancelled_coupons_.statement : insert_coupons_.statement;
  }
  const Statement& insert_items() const { return insert_items_.statement; }
  const Statement& check_coupons(bool cancelado) const {
    return cancelado ? check_cancelled_coupons_.statement : check_coupons_.statement;
  }
  const Statement& check_items() const { return check_items_.statement; }
  // Whether pcf_item is compared as a number (an integer type or numeric), so that two item
  // numbers are equal when their values are.
  bool items_compared_as_numbers() const { return items_compared_as_numbers_; }

 private:
  // Every parameter is an array of texts.
  struct Owned {
    Owned(const char* name, std::string text, std::size_t parameters)
        : text(std::move(text)),
          arrays(parameters, Parameter{"an array of a batch's values", Kind::kText}),
          statement{name, this->text.c_str(), this->arrays} {}
    std::string text;
    std::vector<Parameter> arrays;
    Statement statement;
  };

  Owned look_up_;
  Owned insert_coupons_;
  Owned insert_cancelled_coupons_;
  Owned insert_items_;
  Owned check_coupons_;
  Owned check_cancelled_coupons_;
  Owned check_items_;
  bool items_compared_as_numbers_;
};

}  // namespace tarvelo
