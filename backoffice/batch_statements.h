// The statements of a batched run. Every value of a batch travels in a text array, one element
// a record, and the server casts each element to the type of the column it meets, so that it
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
// character(20)).
struct ColumnType {
  std::string compared;
  std::string stored;
};
using ColumnTypes = std::map<std::string, ColumnType, std::less<>>;

// The columns of both tables with their types; $1 and $2 are the tables' names.
inline constexpr Parameter kTableNames[] = {{"the coupon table's name", Kind::kText},
                                            {"the item table's name", Kind::kText}};
inline constexpr Statement kTiposColunas{
    "q_tipos_colunas",
    "SELECT a.attname, quote_ident(n.nspname) || '.' || quote_ident(t.typname), "
    "format_type(a.atttypid, a.atttypmod) FROM pg_attribute AS a "
    "JOIN pg_type AS t ON t.oid = a.atttypid JOIN pg_namespace AS n ON n.oid = t.typnamespace "
    "WHERE a.attrelid IN (to_regclass($1), to_regclass($2)) AND a.attnum > 0 "
    "AND NOT a.attisdropped",
    kTableNames};

// The statements' texts, owned for as long as the session that prepares them.
//
// q_consulta_lote_doc ($1 numbers, $2 series): for every key in array order, the first
// position of an equal key, whether the key is stored as given, the rows with that number and
// series, the open ones (dcf_cancelado null) and the dcf_numero of an open one.
// q_consulta_lote_pro ($1 numbers, $2 series, $3 item numbers): for every item in array order,
// the first position of an equal item number, whether it is stored as given, and the items
// with that number whose coupon is the one open coupon of that number and series (0 when
// there is not exactly one).
// q_insere_lote_doc, q_insere_lote_doc_cancelado: the coupon insert's columns, one array each,
// inserted in array order.
// q_insere_lote_item ($1 numbers, $2 series, then the item insert's columns but the key): each
// item under the key of the one open coupon of its number and series, unless that coupon has
// an item of that number already.
class BatchStatements {
 public:
  // Throws DatabaseError when a column the statements need is missing from `types`.
  explicit BatchStatements(const ColumnTypes& types);
  BatchStatements(const BatchStatements&) = delete;
  BatchStatements& operator=(const BatchStatements&) = delete;

  const Statement& consulta_lote_doc() const { return consulta_doc_.statement; }
  const Statement& consulta_lote_pro() const { return consulta_pro_.statement; }
  const Statement& insere_lote_doc(bool cancelado) const {
    return cancelado ? insere_doc_cancelado_.statement : insere_doc_.statement;
  }
  const Statement& insere_lote_item() const { return insere_item_.statement; }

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

  Owned consulta_doc_;
  Owned consulta_pro_;
  Owned insere_doc_;
  Owned insere_doc_cancelado_;
  Owned insere_item_;
};

}  // namespace tarvelo
