#include "sync/sincroniza.h"

#include <charconv>
#include <cstdint>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "sync/batched_run.h"
#include "sync/dry_run.h"
#include "sync/line_pass.h"
#include "sync/line_reader.h"
#include "sync/one_at_a_time.h"
#include "sync/pass_file.h"
#include "sync/run_lock.h"

namespace tarvelo {
namespace {

constexpr std::string_view kCompanyMissing = "Empresa deve ser definida !";
constexpr std::string_view kConcluded = "Sincronização concluída !";
constexpr std::string_view kProductLabel = "cod. produto: ";

// The file opened for the line pass, with the batched run over it when the request asks for
// batches. Where opening or reading fails the line pass fails, before its first line.
struct OpenedFile {
  OpenedFile(const SyncRequest& request, const std::set<std::string>& series) {
    try {
      file.emplace(request.input_file, request.codepage, series, request.bytes_read);
      if (!request.dry_run && request.batch > 1) {
        batched.emplace(file->reader, static_cast<std::size_t>(request.batch));
      }
    } catch (const std::exception&) {
      failure = std::current_exception();
    }
  }
  // The first batch of a batched run, read so that the run's first contact can take its
  // look-up along: the keys of that look-up, if any.
  std::optional<BackOffice::FirstLookUp> read_first_batch() {
    if (!batched) return std::nullopt;
    try {
      return batched->read_first();
    } catch (const std::exception&) {
      failure = std::current_exception();
      return std::nullopt;
    }
  }

  std::optional<PassFile> file;
  std::optional<BatchedRun> batched;
  std::exception_ptr failure;
};

// The line pass over the file, the way the request asks; a batched run's first look-up on its
// way under `first_look_up` when given.
void read_lines(LinePass& pass, const SyncRequest& request, OpenedFile& opened,
                std::optional<LookUpId> first_look_up) {
  if (opened.failure) std::rethrow_exception(opened.failure);
  LineReader& reader = opened.file->reader;
  if (request.dry_run) {
    run_dry(pass, reader, static_cast<std::size_t>(request.batch));
  } else if (opened.batched) {
    opened.batched->run(pass, first_look_up);
  } else {
    run_one_at_a_time(pass, reader);
  }
  reader.read_rest();
  if (request.counts != nullptr) request.counts->read_to_end = true;
}

// The line pass, once the run's locks are held, and its end as the host shows it: concluded, or
// the failure of the pass. A batched run's first look-up is on its way under `first_look_up`
// when given.
SyncOutcome run_line_pass(SyncHost& host, LinePass& pass, const SyncRequest& request,
                          const std::set<std::string>& series, std::optional<OpenedFile>& opened,
                          RunLock& lock, std::optional<LookUpId> first_look_up) {
  try {
    // After a wait the file is read as it is then, from its start.
    if (lock.wait(host)) {
      if (request.read_again) request.read_again();
      opened.emplace(request, series);
      first_look_up.reset();
    }
    read_lines(pass, request, *opened, first_look_up);
    opened.reset();  // the file is released before the dialogs
    lock.release();
    host.set_count_text(std::to_string(pass.inserted()));
    host.show_information(std::string(kConcluded));
    return SyncOutcome::kConcluded;
  } catch (const std::exception& error) {
    opened.reset();
    lock.release();
    host.show_information(error.what());
    host.show_message(std::string(kProductLabel) + pass.last_product_code());
    return SyncOutcome::kFailed;
  }
}

}  // namespace

bool blank_code(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) > 32) return false;
  }
  return true;
}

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
  std::set<std::string> series;
  host.set_progress_maximum(count_lines_and_series(request.input_file, request.codepage, series));
  if (blank_code(request.company_code)) {
    banco.rows().consulta_ult_cupom_serv();
    host.show_information(std::string(kCompanyMissing));
    return SyncOutcome::kCompanyMissing;
  }
  const std::string user_code =
      blank_code(request.user_code) ? std::string("1") : request.user_code;

  LinePass pass(host, banco, request.company_code, user_code, request.counts);
  std::optional<OpenedFile> opened(std::in_place, request, series);
  // Read before the run's first contact, which takes the look-up of the first batch along.
  const std::optional<BackOffice::FirstLookUp> first_keys = opened->read_first_batch();
  // The run's first contact: its first statement and the first try of its locks, in one round
  // trip with that look-up. Its failure goes to the caller, holding nothing. The locks are held
  // for the line pass only: a second run goes on while this one's dialogs are open. A dry run
  // holds them too, so that it waits out a run under way and reads the tables as the next run
  // will find them.
  const BackOffice::FirstContact contact = banco.first_contact(series, first_keys);
  RunLock lock(banco, series,
               request.keep_session ? RunLock::Release::kUnlock : RunLock::Release::kEndSession,
               contact.locks_held);
  return run_line_pass(host, pass, request, series, opened, lock, contact.look_up);
}

}  // namespace tarvelo
