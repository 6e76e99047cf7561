#include "sync/sincroniza.h"

#include <charconv>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "mfd/decoder.h"
#include "sync/batched_run.h"
#include "sync/codepage.h"
#include "sync/dry_run.h"
#include "sync/line_count.h"
#include "sync/line_pass.h"
#include "sync/line_reader.h"
#include "sync/one_at_a_time.h"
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

// The line pass over the file, the way the request asks; the file is released when it returns
// or throws.
void read_lines(LinePass& pass, const SyncRequest& request) {
  const CodepageDecoder decoder(request.codepage);
  LineReader reader(request.input_file, decoder, kLastColumnRead);
  if (request.bytes_read) reader.watch_bytes(request.bytes_read);
  const auto size = static_cast<std::size_t>(request.batch);
  if (request.dry_run) {
    run_dry(pass, reader, size);
  } else if (request.batch > 1) {
    run_batched(pass, reader, size);
  } else {
    run_one_at_a_time(pass, reader);
  }
  reader.read_rest();
  if (request.counts != nullptr) request.counts->read_to_end = true;
}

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
      read_lines(pass, request);
    }
    host.set_count_text(std::to_string(pass.inserted()));
    host.show_information(std::string(kConcluded));
    return SyncOutcome::kConcluded;
  } catch (const std::exception& error) {
    host.show_information(error.what());
    host.show_message(std::string(kProductLabel) + pass.last_product_code());
    return SyncOutcome::kFailed;
  }
}

}  // namespace tarvelo
