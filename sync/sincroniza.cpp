#include "sync/sincroniza.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "backoffice/database_error.h"
#include "backoffice/interrupted.h"
#include "mfd/decoder.h"
#include "sync/batch.h"
#include "sync/codepage.h"
#include "sync/dry_run.h"
#include "sync/inserted_before.h"
#include "sync/input_file.h"
#include "sync/line_count.h"
#include "sync/line_reader.h"
#include "sync/run_lock.h"

namespace tarvelo {
namespace {

constexpr std::string_view kCompanyMissing = "Empresa deve ser definida !";
constexpr std::string_view kConcluded = "Sincronização concluída !";
constexpr std::string_view kProductLabel = "cod. produto: ";

// The host refused the log lines of records that were already stored.
class LogLost : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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
           const std::string& usuario, RunCounts* counts)
      : host(host), banco(banco), empresa(empresa), usuario(usuario), counts(counts) {}

  SyncHost& host;
  BackOffice& banco;
  const std::string& empresa;
  const std::string& usuario;
  RunCounts* counts;
  std::int64_t lines = 0;
  std::int64_t inserted = 0;
  std::string last_product_code;

  // A record's fate, for a run that counts.
  void count(Decision decision) {
    if (counts != nullptr) counts->add(decision);
  }

  // One statement at a time, each committed on its own.
  void coupon_record(const Cupom& cupom) {
    host.append_log(texto_log(cupom));
    if (banco.consulta_doc(cupom.cupom, cupom.serie) > 0) return count(Decision::kCouponStored);
    // Raised first: a failed insert ends the run before the count is shown.
    ++inserted;
    banco.insere_cupom_doc(cupom, empresa, usuario);
    count(Decision::kCouponInserted);
  }

  void item_record(const ItemCupom& item) {
    last_product_code = item.cod_produto;
    host.append_log(texto_log(item));
    const DocAberto doc = banco.consulta_doc_aberto(item.coo_doc, item.serie);
    if (item.cancelado != "N") return count(Decision::kItemCancelled);
    if (doc.rows > 1) return count(Decision::kItemCouponStoredTwice);
    if (doc.rows == 0) return count(left_out_coupon(item));
    if (banco.consulta_cp_pro(doc.dcf_numero, item.num_item) > 0) {
      return count(Decision::kItemStored);
    }
    banco.insere_item(doc.dcf_numero, item);
    count(Decision::kItemInserted);
  }

  // Why an item finds no open coupon; asked only of a run that counts.
  Decision left_out_coupon(const ItemCupom& item) {
    if (counts == nullptr) return Decision::kItemCouponNotStored;
    return banco.consulta_doc(item.coo_doc, item.serie) > 0 ? Decision::kItemCouponCancelled
                                                            : Decision::kItemCouponNotStored;
  }

  void line_done() {
    if (counts != nullptr) ++counts->lines;
    ++lines;
    host.set_progress_position(lines);
    host.process_pending_messages();
  }

  void read_all(const SyncRequest& request) {
    const CodepageDecoder decoder(request.codepage);
    LineReader reader(request.input_file, decoder, kLastColumnRead);
    if (request.bytes_read) reader.watch_bytes(request.bytes_read);
    if (request.batch > 1) {
      read_batched(reader, static_cast<std::size_t>(request.batch),
                   [this](const Batch& batch) { run_batch(batch); });
    } else {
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
    read_to_end(reader);
  }

  void read_to_end(LineReader& reader) {
    reader.read_rest();
    if (counts != nullptr) counts->read_to_end = true;
  }

  // A batch closes at `size` records, or at eight times as many lines of any type, so that the
  // bar moves on through a stretch of other records.
  template <typename Handle>
  void read_batched(LineReader& reader, std::size_t size, Handle handle) {
    Batch batch;
    std::string line;
    for (;;) {
      bool more = false;
      try {
        more = reader.next(line);
      } catch (...) {
        handle(batch);  // the lines read before the failure are handled, as one at a time
        throw;
      }
      if (!more) break;
      batch.add(line);
      if (batch.records() >= size || batch.lines.size() >= 8 * size) {
        handle(batch);
        batch.clear();
      }
    }
    handle(batch);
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
    } catch (const LinkLost&) {
      throw;
    } catch (const DatabaseError&) {
      plan.exact = false;  // refused: one statement at a time shows where and why
    }
    if (!plan.exact) return one_at_a_time(batch);
    show_committed(batch, plan.decisions);
  }

  // A committed batch: every record of it is counted and every line stepped before a log that
  // cannot be written or an interruption ends the run, so that what the run tells of itself is
  // what the tables gained.
  void show_committed(const Batch& batch, std::span<const Decision> decisions) {
    const std::int64_t first_line = lines + 1;
    std::exception_ptr log_failure;
    std::exception_ptr interruption;
    std::int64_t coupons = 0;
    std::int64_t items = 0;
    std::size_t record = 0;
    for (const Batch::Line& line : batch.lines) {
      if (line.kind != Batch::Kind::kOther) {
        if (!log_failure) {
          try {
            log_record(batch, line);
          } catch (...) {
            log_failure = std::current_exception();
          }
        }
        coupons += decisions[record] == Decision::kCouponInserted;
        items += decisions[record] == Decision::kItemInserted;
        if (decisions[record] == Decision::kCouponInserted) ++inserted;
        count(decisions[record++]);
      }
      try {
        line_done();
      } catch (const Interrupted&) {
        interruption = std::current_exception();
      }
    }
    if (log_failure) throw_stored_unlogged(log_failure, first_line, coupons, items);
    if (interruption) std::rethrow_exception(interruption);
  }

  // The log's failure, told with what its batch stored all the same.
  [[noreturn]] void throw_stored_unlogged(std::exception_ptr failure, std::int64_t first_line,
                                          std::int64_t coupons, std::int64_t items) {
    std::string why;
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& error) {
      why = error.what();
    }
    throw LogLost(why + ". Lines " + std::to_string(first_line) + " to " + std::to_string(lines) +
                  " were stored all the same: " + std::to_string(coupons) + " coupons and " +
                  std::to_string(items) + " items inserted.");
  }

  // The log lines, counts and progress of the batch's lines before its record number `end`, as
  // `decisions` decided them.
  void show(const Batch& batch, std::span<const Decision> decisions, std::size_t end) {
    std::size_t record = 0;
    for (const Batch::Line& line : batch.lines) {
      if (line.kind != Batch::Kind::kOther && record == end) return;
      if (line.kind != Batch::Kind::kOther) {
        log_record(batch, line);
        if (decisions[record] == Decision::kCouponInserted) ++inserted;
        count(decisions[record++]);
      }
      line_done();
    }
  }

  // The log line of a coupon or item record of `batch`; an item's product code becomes the last.
  void log_record(const Batch& batch, const Batch::Line& line) {
    if (line.kind == Batch::Kind::kCoupon) {
      host.append_log(texto_log(batch.coupons[line.record]));
      return;
    }
    const ItemCupom& item = batch.items[line.record];
    last_product_code = item.cod_produto;
    host.append_log(texto_log(item));
  }

  // What the real run would show, nothing written: a batch at a time as the real run goes, the
  // batch's keys looked up, its records replayed against the answers and what the batches before
  // would have inserted, its inserts tried by the server, then its lines shown.
  void read_dry(const SyncRequest& request) {
    const CodepageDecoder decoder(request.codepage);
    LineReader reader(request.input_file, decoder, kLastColumnRead);
    if (request.bytes_read) reader.watch_bytes(request.bytes_read);
    InsertedBefore before;
    read_batched(reader, static_cast<std::size_t>(request.batch),
                 [&](const Batch& batch) { dry_batch(batch, before); });
    read_to_end(reader);
  }

  // Throws where the real run fails within the batch, after the lines before.
  void dry_batch(const Batch& batch, InsertedBefore& before) {
    if (batch.lines.empty()) return;
    const Foreseen foreseen = foresee(banco, batch, before);
    if (!foreseen.exact && counts != nullptr) counts->foreseen_exactly = false;
    const std::span<const Decision> decisions(foreseen.decisions);
    if (const std::optional<Refusal> refusal =
            first_refused(banco, batch, decisions, empresa, usuario)) {
      show(batch, decisions, refusal->record);
      log_record(batch, record_line(batch, refusal->record));
      std::rethrow_exception(refusal->failure);
    }
    show(batch, decisions, decisions.size());
    before.add(batch, foreseen.found, decisions);
    if (decisions.size() < batch.records() && foreseen.failure) {
      // The record whose look-up failed shows its log line, as the real run's does.
      log_record(batch, record_line(batch, decisions.size()));
      std::rethrow_exception(foreseen.failure);
    }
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

  LinePass pass(host, banco, request.empresa, usuario, request.counts);
  try {
    {
      // Held for the line pass only: a second run goes on while this one's dialogs are open. A
      // dry run holds it too, so that it waits out a run under way and reads the tables as the
      // next run will find them.
      const RunLock lock(host, banco);
      // The file is released when these return or throw.
      request.dry_run ? pass.read_dry(request) : pass.read_all(request);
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
