// The statements of the run one statement at a time: the first reading of the newest coupon
// document, the look-ups of a coupon and of an item, and the one-row inserts. Each is one round
// trip, committed on its own when it returns (no transactions), so rows inserted before a
// failure stay; each opens a closed session first. Values are bound parameters: a number is
// checked before anything is sent (optional minus, digits, optional point and digits; a
// fraction only of zeros where the column holds whole numbers), and fails as StatementRefused,
// as the server's refusals do. Views the back office's session; lives no longer than it.
#pragma once

#include <string>

#include "mfd/records.h"

namespace tarvelo {

class Session;

// What consulta_doc_aberto found: the row count and, when there is a row, the dcf_numero of the
// first one in its decimal text form.
struct OpenCoupons {
  long rows = 0;
  std::string dcf_numero;
};

class RowStatements {
 public:
  explicit RowStatements(Session& session) : session_(session) {}
  RowStatements(const RowStatements&) = delete;
  RowStatements& operator=(const RowStatements&) = delete;

  // Reads the newest coupon document and lets its row go: the run's first contact with the
  // server, which shows whether it can be reached.
  void consulta_ult_cupom_serv();
  // The number of coupon documents, cancelled or not, with this coupon number and series.
  long consulta_doc(const std::string& cupom, const std::string& serie);
  // Inserts the coupon as a document of the company and user, both whole numbers as typed;
  // dcf_cancelado is "S" for a cancelled coupon (IndCanc "S") and the column's default
  // otherwise. Committed when it returns; returns the rows the server added, which a trigger or
  // rule of the back office may make 0.
  long insere_cupom_doc(const Cupom& cupom, const std::string& company_code,
                        const std::string& user_code);
  // The coupon documents with this number and series that are not cancelled: their count and
  // the key of the first.
  OpenCoupons consulta_doc_aberto(const std::string& coo_doc, const std::string& serie);
  // The number of items stored under the coupon key `open_key` with this item number.
  long consulta_cp_pro(const std::string& open_key, const std::string& num_item);
  // Inserts the item under the coupon key `open_key`. Committed when it returns; returns the rows
  // the server added, as insere_cupom_doc.
  long insere_item(const std::string& open_key, const ItemCupom& item);

 private:
  Session& session_;
};

}  // namespace tarvelo
