#include "sync/dry_run.h"

#include <exception>
#include <optional>
#include <span>

#include "sync/batch.h"
#include "sync/foresight.h"
#include "sync/inserted_before.h"

namespace tarvelo {
namespace {

void dry_batch(LinePass& pass, const Batch& batch, InsertedBefore& before) {
  BackOffice& banco = pass.banco();
  const Foreseen foreseen = foresee(banco, batch, before);
  if (!foreseen.exact && pass.counts() != nullptr) pass.counts()->foreseen_exactly = false;
  const std::span<const Decision> decisions(foreseen.decisions);
  if (const std::optional<Refusal> refusal =
          first_refused(banco, batch, decisions, pass.empresa(), pass.usuario())) {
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
      pass.counts()->inserts_rewritten = pass.banco().inserts_rewritten();
    }
    dry_batch(pass, batch, before);
  });
}

}  // namespace tarvelo
