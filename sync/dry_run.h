// A dry run's look-ups and checks: the fate of every record of a file foreseen from the tables
// as they are, the records' inserts replayed in memory and their values tried by the server,
// so that nothing is written.
#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "backoffice/backoffice.h"
#include "sync/batch.h"

namespace tarvelo {

struct Foreseen {
  // The records foreseen, from the first; fewer when the real run fails at record `records`.
  std::size_t records = 0;
  std::vector<Decision> decisions;  // theirs, as the real run would make them
  bool exact = true;                // as BatchPlan::exact
  std::exception_ptr failure;       // why the real run fails at record `records`; null if not
};

// Looks up every key of `batch` (its keys are enough: Batch::add_keys) in one round trip. When
// that fails on a link that holds, finds the first record whose look-up fails, as the real run
// fails there; an item whose number is refused is left unasked instead, since the real run
// looks it up only when its coupon is open. A broken link is thrown. Writes nothing.
Foreseen foresee(BackOffice& banco, const Batch& batch);

// A record whose insert the back office refuses.
struct Refusal {
  std::size_t record;  // of the batch
  std::exception_ptr failure;
};

// The first record of `batch` that `decisions` insert (a decision each from the first record;
// the records after them are not tried) whose values the back office refuses, as the real
// run's insert fails there; nothing when it takes them all. A broken link is thrown. Writes
// nothing.
std::optional<Refusal> first_refused(BackOffice& banco, const Batch& batch,
                                     std::span<const Decision> decisions,
                                     const std::string& empresa, const std::string& usuario);

// The line of record number `record` of `batch`. REQUIRES: record < batch.records().
const Batch::Line& record_line(const Batch& batch, std::size_t record);

// Whether line `line` of `keys` (Batch::add_keys) has the type and keys of `batch`'s last line.
bool same_as_last(const Batch& keys, std::size_t line, const Batch& batch);

}  // namespace tarvelo
