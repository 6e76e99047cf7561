// The line pass of a dry run: what the real run would show, nothing written. A batch at a time
// as the real run goes: the batch's keys looked up, its records replayed against the answers and
// what the batches before would have inserted, its inserts tried by the server, then its lines
// shown; it ends where the real run would fail, after the lines before.
#pragma once

#include <cstddef>

#include "sync/line_pass.h"
#include "sync/line_reader.h"

namespace tarvelo {

// Every line of `reader` to its end, in batches of `size` records.
void run_dry(LinePass& pass, LineReader& reader, std::size_t size);

}  // namespace tarvelo
