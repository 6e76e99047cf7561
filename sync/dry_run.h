// A dry run's look-ups: the fate of every record of a file foreseen from the tables as they are,
// the records' inserts replayed in memory, so that nothing is written.
#pragma once

#include <cstddef>
#include <exception>
#include <vector>

#include "backoffice/backoffice.h"
#include "sync/batch.h"

namespace tarvelo {

struct Foreseen {
  std::size_t records = 0;  // the records foreseen, from the first; fewer when a look-up fails
  std::vector<Decision> decisions;  // theirs, as the real run would make them
  bool exact = true;                // as BatchPlan::exact
  std::exception_ptr failure;       // why record `records` could not be looked up; null if none
};

// Looks up every key of `batch` in one round trip; when that fails on a link that holds, finds
// the first record whose look-up fails, as the real run would fail there. A broken link is
// thrown. Writes nothing.
Foreseen foresee(BackOffice& banco, const Batch& batch);

// The line of record number `record` of `batch`. REQUIRES: record < batch.records().
const Batch::Line& record_line(const Batch& batch, std::size_t record);

// The lines of `batch` before its record number `records` (all of them when it has no more).
Batch first_records(const Batch& batch, std::size_t records);

}  // namespace tarvelo
