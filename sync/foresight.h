// A dry run's look-ups and checks, a batch at a time: the fate of every record foreseen from the
// tables as they are and what the batches before would have inserted, the records' inserts
// replayed in memory and their values tried by the server, so that nothing is written.
#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "backoffice/batches.h"
#include "sync/batch.h"
#include "sync/inserted_before.h"

namespace tarvelo {

struct Foreseen {
  // The records foreseen, from the first; fewer when the real run fails at record `records`.
  std::size_t records = 0;
  std::vector<Decision> decisions;  // theirs, as the real run would make them
  bool exact = true;                // as BatchPlan::exact
  std::exception_ptr failure;       // why the real run fails at record `records`; null if not
  BatchFound found;                 // the tables' own answers for those records
};

// Looks up every key of `batch` in one round trip and replays its records against the answers
// and what `before` holds. When the back office refuses a value of the look-up, finds the first
// record whose look-up fails, as the real run fails there; an item whose number is refused is
// left unasked instead, since the real run looks it up only when its coupon is open. Any other
// failure (a broken link, the server's statement time-out) is thrown. Writes nothing.
Foreseen foresee(Batches& batches, const Batch& batch, const InsertedBefore& before);

// A record whose insert the back office refuses.
struct Refusal {
  std::size_t record;  // of the batch
  std::exception_ptr failure;
};

// The first record of `batch` that `decisions` insert (a decision each from the first record;
// the records after them are not tried) whose values the back office refuses, as the real
// run's insert fails there; nothing when it takes them all. Any failure but a refused value is
// thrown. Writes nothing.
std::optional<Refusal> first_refused(Batches& batches, const Batch& batch,
                                     std::span<const Decision> decisions,
                                     const std::string& company_code, const std::string& user_code);

// The line of record number `record` of `batch`. REQUIRES: record < batch.records().
const Batch::Line& record_line(const Batch& batch, std::size_t record);

}  // namespace tarvelo
