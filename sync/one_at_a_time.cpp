#include "sync/one_at_a_time.h"

#include <string>
#include <string_view>

#include "mfd/decoder.h"

namespace tarvelo {
namespace {

void coupon_record(LinePass& pass, const Cupom& cupom) {
  pass.log(cupom);
  RowStatements& rows = pass.rows();
  Decision decision = coupon_decision(rows.consulta_doc(cupom.cupom, cupom.serie));
  if (decision == Decision::kCouponInserted) {
    decision =
        as_added(decision, rows.insere_cupom_doc(cupom, pass.company_code(), pass.user_code()));
  }
  pass.count(decision);
}

void item_record(LinePass& pass, const ItemCupom& item) {
  pass.log(item);
  RowStatements& rows = pass.rows();
  const OpenCoupons open = rows.consulta_doc_aberto(item.coo_doc, item.serie);
  if (const std::optional<Decision> left_out = item_left_out(
          item, open.rows, [&] { return rows.consulta_doc(item.coo_doc, item.serie); })) {
    return pass.count(*left_out);
  }
  Decision decision = item_decision(rows.consulta_cp_pro(open.dcf_numero, item.num_item));
  if (decision == Decision::kItemInserted) {
    decision = as_added(decision, rows.insere_item(open.dcf_numero, item));
  }
  pass.count(decision);
}

}  // namespace

void run_one_at_a_time(LinePass& pass, LineReader& reader) {
  std::string line;
  while (reader.next(line)) {
    const std::string_view type = record_type(line);
    if (type == "E14") {
      coupon_record(pass, decodifica_cupom(line));
    } else if (type == "E15") {
      item_record(pass, decodifica_item(line));
    }
    pass.line_done();
  }
}

void run_one_at_a_time(LinePass& pass, const Batch& batch) {
  for (const Batch::Line& line : batch.lines) {
    if (line.kind == Batch::Kind::kCoupon) {
      coupon_record(pass, batch.coupons[line.record]);
    } else if (line.kind == Batch::Kind::kItem) {
      item_record(pass, batch.items[line.record]);
    }
    pass.line_done();
  }
}

}  // namespace tarvelo
