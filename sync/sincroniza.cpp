#include "sync/sincroniza.h"

#include <charconv>
#include <cstdint>
#include <exception>
#include <string_view>

#include "mfd/decoder.h"
#include "sync/batch.h"
#include "sync/codepage.h"
#include "sync/line_count.h"
#include "sync/line_reader.h"
#include "sync/run_lock.h"

namespace tarvelo {
namespace {

constexpr std::string_view kCompanyMissing = "Empresa deve ser definida !";
constexpr std::string_view kConcluded = "Sincronização concluída !";
constexpr std::string_view kProductLabel = "cod. produto: ";

// Whether nothing is left once the characters of code 32 or lower are taken off both ends.
bool blank(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) > 32) return false;
  }
  return true;
}

// What one line pass works with and counts. Lives as long as the run.
struct LinePass {
  LinePass(SyncHost& host, BackOffice& banco, const std::string& empresa,
           const std::string& usuario)
      : host(host), banco(banco), empresa(empresa), usuario(usuario) {}

  SyncHost& host;
  BackOffice& banco;
  const std::string& empresa;
  const std::string& usuario;
  std::int64_t lines = 0;
  std::int64_t inserted = 0;
  std::string last_product_code;

  // One statement at a time, each committed on its own.
  void coupon_record(const Cupom& cupom) {
    host.append_log(texto_log(cupom));
    if (banco.consulta_doc(cupom.cupom, cupom.serie) > 0) return;
    // Raised first: a failed insert ends the run before the count is shown.
    ++inserted;
    banco.insere_cupom_doc(cupom, empresa, usuario);
  }

  void item_record(const ItemCupom& item) {
    last_product_code = item.cod_produto;
    host.append_log(texto_log(item));
    const DocAberto doc = banco.consulta_doc_aberto(item.coo_doc, item.serie);
    if (doc.rows != 1 || item.cancelado != "N") return;
    if (banco.consulta_cp_pro(doc.dcf_numero, item.num_item) == 0) {
      banco.insere_item(doc.dcf_numero, item);
    }
  }

  void line_done() {
    ++lines;
    host.set_progress_position(lines);
    host.process_pending_messages();
  }

  void read_all(const SyncRequest& request) {
    const CodepageDecoder decoder(request.codepage);
    LineReader reader(request.input_file, decoder, kLastColumnRead);
    if (request.batch > 1) return read_batched(reader, static_cast<std::size_t>(request.batch));
    std::string line;
    while (reader.next(line)) {
      const std::string_view tipo = tipo_registro(line);
      if (tipo == "E14") {
        coupon_record(decodifica_cupom(line));
      } else if (tipo == "E15") {
        item_record(decodifica_item(line));
      }
      line_done();
    }
  }

  // A batch closes at `size` records, or at eight times as many lines of any type, so that the
  // bar moves on through a stretch of other records.
  void read_batched(LineReader& reader, std::size_t size) {
    Batch batch;
    std::string line;
    for (;;) {
      bool more = false;
      try {
        more = reader.next(line);
      } catch (...) {
        run_batch(batch);  // the lines read before the failure are handled, as one at a time
        throw;
      }
      if (!more) break;
      batch.add(line);
      if (batch.records() >= size || batch.lines.size() >= 8 * size) {
        run_batch(batch);
        batch.clear();
      }
    }
    run_batch(batch);
  }

  // The batch's look-ups, its inserts in one transaction, then its log lines and progress.
  // When a statement fails, or the batch cannot be decided exactly, the batch goes one
  // statement at a time, so that the failure shows as it would there; a broken link ends the
  // run as it would.
  void run_batch(const Batch& batch) {
    if (batch.lines.empty()) return;
    BatchPlan plan;
    try {
      plan = replay(batch, banco.consulta_lote(coupon_keys(batch), item_keys(batch)));
      if (plan.exact && (!plan.coupons.empty() || !plan.items.empty())) {
        banco.insere_lote(plan.coupons, empresa, usuario, plan.items);
      }
    } catch (const std::exception&) {
      if (!banco.connected()) throw;
      plan.exact = false;
    }
    if (!plan.exact) return one_at_a_time(batch);
    for (const Batch::Line& line : batch.lines) {
      if (line.kind == Batch::Kind::kCoupon) {
        host.append_log(texto_log(batch.coupons[line.record]));
      } else if (line.kind == Batch::Kind::kItem) {
        const ItemCupom& item = batch.items[line.record];
        last_product_code = item.cod_produto;
        host.append_log(texto_log(item));
      }
      line_done();
    }
    inserted += static_cast<std::int64_t>(plan.coupons.size());
  }

  void one_at_a_time(const Batch& batch) {
    for (const Batch::Line& line : batch.lines) {
      if (line.kind == Batch::Kind::kCoupon) {
        coupon_record(batch.coupons[line.record]);
      } else if (line.kind == Batch::Kind::kItem) {
        item_record(batch.items[line.record]);
      }
      line_done();
    }
  }
};

}  // namespace

std::optional<std::int64_t> batch_size(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  std::int64_t size = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
  if (size < 1 || size > SyncRequest::kMaxBatch) return {};
  return size;
}

SyncOutcome sincroniza(SyncHost& host, BackOffice& banco, const SyncRequest& request) {
  host.clear_log();
  host.set_progress_maximum(count_lines(request.input_file));
  banco.consulta_ult_cupom_serv();

  if (blank(request.empresa)) {
    host.show_information(std::string(kCompanyMissing));
    return SyncOutcome::kCompanyMissing;
  }
  const std::string usuario = blank(request.usuario) ? std::string("1") : request.usuario;

  LinePass pass(host, banco, request.empresa, usuario);
  try {
    {
      // Held for the line pass only: a second run goes on while this one's dialogs are open.
      const RunLock lock(host, banco);
      pass.read_all(request);  // the file is released when this returns or throws
    }
    host.set_count_text(std::to_string(pass.inserted));
    host.show_information(std::string(kConcluded));
    return SyncOutcome::kConcluded;
  } catch (const std::exception& error) {
    host.show_information(error.what());
    host.show_message(std::string(kProductLabel) + pass.last_product_code);
    return SyncOutcome::kFailed;
  }
}

}  // namespace tarvelo
