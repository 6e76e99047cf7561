// The line pass a batch at a time: a batch's look-ups, its records replayed against the answers
// (replay), its inserts in one transaction, then its log lines and progress; the next batch's
// look-ups go in the same round trip as this batch's inserts (see batched_run.cpp).
// A batch that the back office refuses, or that cannot be decided exactly, is done again one
// statement at a time, so that the failure shows as it would there; a lost link ends the run.
#pragma once

#include <cstddef>

#include "sync/line_pass.h"
#include "sync/line_reader.h"

namespace tarvelo {

// Every line of `reader` to its end, in batches of `size` records.
void run_batched(LinePass& pass, LineReader& reader, std::size_t size);

}  // namespace tarvelo
