#include "backoffice/row_statements.h"

#include <array>
#include <span>

#include "backoffice/session.h"
#include "backoffice/statements.h"

namespace tarvelo {

void RowStatements::consulta_ult_cupom_serv() { session_.run(kUltCupomServ); }

long RowStatements::consulta_doc(const std::string& cupom, const std::string& serie) {
  std::array values{cupom, serie};
  return session_.run(kConsultaDoc, values).rows();
}

long RowStatements::insere_cupom_doc(const Cupom& cupom, const std::string& company_code,
                                     const std::string& user_code) {
  auto values = texts_of(kCupomDocInsert, CupomDocValues{cupom, company_code, user_code});
  const Statement& statement = is_cancelled(cupom) ? kInsereCupomDocCancelado : kInsereCupomDoc;
  return session_.run_write(statement, std::span(values).first(statement.parameters.size()))
      .affected();
}

OpenCoupons RowStatements::consulta_doc_aberto(const std::string& coo_doc,
                                               const std::string& serie) {
  std::array values{coo_doc, serie};
  const Result result = session_.run(kConsultaDocAberto, values);
  OpenCoupons found;
  found.rows = result.rows();
  if (found.rows > 0) found.dcf_numero = result.text(0, 0);
  return found;
}

long RowStatements::consulta_cp_pro(const std::string& open_key, const std::string& num_item) {
  std::array values{open_key, num_item};
  return session_.run(kConsultaCpPro, values).rows();
}

long RowStatements::insere_item(const std::string& open_key, const ItemCupom& item) {
  auto values = texts_of(kItemInsert, ItemValues{open_key, item});
  return session_.run_write(kInsereItem, values).affected();
}

}  // namespace tarvelo
