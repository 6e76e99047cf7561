// What became of a step that goes to the back office, for the ways of running that do a batch
// again when it does not get through: a refused one one statement at a time, which shows where
// and why; one that the server's statement_timeout ended, in halves. A lost link, and every
// other failure, still ends the run.
#pragma once

#include "backoffice/database_error.h"

namespace tarvelo {

enum class Step { kDone, kRefused, kTimedOut };

template <typename Run>
Step attempt(Run run) {
  try {
    run();
    return Step::kDone;
  } catch (const LinkLost&) {
    throw;
  } catch (const StatementTimedOut&) {
    return Step::kTimedOut;
  } catch (const DatabaseError&) {
    return Step::kRefused;
  }
}

// Whether `run` got past the back office.
template <typename Run>
bool accepted(Run run) {
  return attempt(run) == Step::kDone;
}

}  // namespace tarvelo
