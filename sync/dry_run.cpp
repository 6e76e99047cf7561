#include "sync/dry_run.h"

#include <exception>
#include <optional>
#include <span>

#include "backoffice/database_error.h"
#include "sync/batch.h"
#include "sync/foresight.h"
#include "sync/inserted_before.h"

namespace tarvelo {
namespace {

void dry_batch(LinePass& pass, const Batch& batch, InsertedBefore& before);

// As the real run does a batch whose statement met the server's statement_timeout: in halves,
// down to one record, whose time-out ends the run.
void dry_halves(LinePass& pass, const Batch& batch, InsertedBefore& before) {
  const auto [first, second] = split(batch, batch.records() / 2);
  dry_batch(pass, first, before);
  dry_batch(pass, second, before);
}

void dry_batch(LinePass& pass, const Batch& batch, InsertedBefore& before) {
  Batches& batches = pass.batches();
  Foreseen foreseen;
  std::optional<Refusal> refusal;
  try {
    foreseen = foresee(batches, batch, before);
    refusal =
        first_refused(batches, batch, foreseen.decisions, pass.company_code(), pass.user_code());
  } catch (const StatementTimedOut&) {
    if (batch.records() <= 1) throw;
    return dry_halves(pass, batch, before);
  }
  if (!foreseen.exact && pass.counts() != nullptr) pass.counts()->foreseen_exactly = false;
  const std::span<const Decision> decisions(foreseen.decisions);
  if (refusal) {
    pass.show(batch, decisions, refusal->record);
    pass.log(batch, record_line(batch, refusal->record));
    std::rethrow_exception(refusal->failure);
  }
  pass.show(batch, decisions, decisions.size());
  before.add(batch, foreseen.found, decisions);
  if (decisions.size() < batch.records() && foreseen.failure) {
    // The record whose look-up failed shows its log line, as the real run's does.
    pass.log(batch, record_line(batch, decisions.size()));
    std::rethrow_exception(foreseen.failure);
  }
}

}  // namespace

void run_dry(LinePass& pass, LineReader& reader, std::size_t size) {
  InsertedBefore before;
  bool asked = false;
  for_each_batch(reader, size, [&](const Batch& batch) {
    if (!asked && batch.records() > 0 && pass.counts() != nullptr) {
      asked = true;
      pass.counts()->inserts_rewritten = pass.catalog().inserts_rewritten();
    }
    dry_batch(pass, batch, before);
  });
}

}  // namespace tarvelo
