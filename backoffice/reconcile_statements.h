// The statements of a reconcile, which only read: the file's values of a batch against the rows
// the tables hold under the run's keys, and what the tables hold of a series that the file does
// not. Every value of a batch travels in a text array, one element a record, each made the type
// of the column it meets in the statement, as the batch statements do (batch_statements.h), so
// that the server compares it as the column's type compares it; their texts are built from the
// catalog's column types once a reconcile.
#pragma once

#include <cstddef>
#include <string>

#include "backoffice/batch_statements.h"
#include "backoffice/statements.h"

namespace tarvelo {

// Sent in one round trip before the reconcile's first read. The session's settings, which a
// pooler's session sends ahead of every transaction (as a query that takes a snapshot), are
// committed first, so that the reconcile's own transaction begins before any query of it and its
// one snapshot is the one all its reads see.
inline constexpr Statement kEndSettingsTransaction{
    "q_end_settings_transaction", "COMMIT", {}, Sending::kUnprepared};
inline constexpr Statement kBeginReconcile{
    "q_begin_reconcile",
    "BEGIN TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY",
    {},
    Sending::kUnprepared};
inline constexpr Statement kEndReconcile{"q_end_reconcile", "COMMIT", {}, Sending::kUnprepared};

// The columns each coupon and item value is compared with, in the order of the statement's
// answers.
inline constexpr const char* kCouponColumns[] = {"dcf_ddigitado",     "dcf_dmovimento",
                                                 "dcf_valor_entrada", "dcf_valor_desconto",
                                                 "dcf_empresa",       "dcf_cancelado"};
inline constexpr const char* kItemColumns[] = {"pcf_cod_produto", "pcf_quantidade",
                                               "pcf_tpreco_venda", "pcf_codaliq"};
inline constexpr std::size_t kReconcileColumns = 12;

// q_reconcile: $1 the company code; $2..$7 a batch's coupons (number, series, date, net amount,
// discount, "t" for a cancelled one); $8..$15 its items (coupon number, series, item number,
// product code, quantity, net total, tax-rate code, and its group: the place, from 1, of the
// first item of its coupon number and series as they are bound). A value that the caller could
// not read as its column's type is NULL. Rows in no order, of kReconcileColumns texts, the first
// the kind, where a value that differs is "=" followed by the stored value (nothing more for NULL),
// and NULL where it does not:
//   0, a coupon's place (from 1), a stored row's dcf_numero, the number and series as compared,
//      whether that row has items, then the values of kCouponColumns: one row a stored row of
//      its number and series, or one without a key;
//   1, an item's place, a stored item's pcf_numero and pcf_item under its coupon's rows, its
//      coupon's group, NULL, then the values of kItemColumns: one row a stored item of its
//      number, or one without a key;
//   2, a group, the rows of its coupon, the open ones, the number and series as compared (a
//      coupon the server holds equal to another group's, its number or series written otherwise
//      in the file, is read for each);
//   3, a group, a stored item under its coupon's rows whose number none of the group's items
//      has: pcf_numero, pcf_item, NULL, NULL, then "=" and the stored values of kItemColumns.
// q_reconcile_span: $1 a series as compared, $2 and $3 the least and greatest coupon number, $4
// and $5 the first and last date, $6 and $7 the numbers that bound each gap between the runs of
// the file's numbers, from below and from above, both outside it (the first gap from below the
// least, the last to above the greatest), $8 the file's other numbers as the server gives them
// as text: the stored coupons of that series in that span that none of those numbers has, by
// number and key, as dcf_numero, dcf_numero_cupom, then the stored values of kCouponColumns.
// q_reconcile_items_of: $1 a series as compared, $2 coupon numbers: their stored items, as
// dcf_numero_cupom, pcf_numero, pcf_item, then the stored values of kItemColumns.
class ReconcileStatements {
 public:
  // Throws DatabaseError when a column the statements need is missing from `types`.
  explicit ReconcileStatements(const ColumnTypes& types);
  ReconcileStatements(const ReconcileStatements&) = delete;
  ReconcileStatements& operator=(const ReconcileStatements&) = delete;

  const Statement& batch() const { return batch_.statement; }
  const Statement& span() const { return span_.statement; }
  const Statement& items_of() const { return items_of_.statement; }

 private:
  ArrayStatement batch_;
  ArrayStatement span_;
  ArrayStatement items_of_;
};

// Whether values of `column` are whole numbers only: an integer type, or numeric without
// decimals, also behind domains. REQUIRES: `types` holds the column.
bool whole_number_column(const ColumnTypes& types, const char* column);

}  // namespace tarvelo
