// A batch done again after the server's statement_timeout ended one of its statements: in two
// halves, each looked up, replayed and inserted on its own, halved again when a statement of it
// meets the bound, down to one record, which goes one statement at a time. A half that the back
// office refuses otherwise, or that cannot be decided exactly, is done one statement at a time,
// so that the failure shows as it would there.
#pragma once

#include "sync/batch.h"
#include "sync/line_pass.h"

namespace tarvelo {

// REQUIRES: no statement of the back office on its way.
void run_halved(LinePass& pass, const Batch& batch);

}  // namespace tarvelo
