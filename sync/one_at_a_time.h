// The line pass one statement at a time, each committed on its own: a record's look-ups and
// insert follow its log line, so that a failing statement shows after the line of its record.
#pragma once

#include "sync/batch.h"
#include "sync/line_pass.h"
#include "sync/line_reader.h"

namespace tarvelo {

// Every line of `reader` to its end.
void run_one_at_a_time(LinePass& pass, LineReader& reader);

// The lines of `batch`, as though read one at a time: the way a batch that cannot be done
// whole is done.
void run_one_at_a_time(LinePass& pass, const Batch& batch);

}  // namespace tarvelo
