#include "backoffice/locks.h"

#include <array>

#include "backoffice/series_lock.h"
#include "backoffice/session.h"
#include "backoffice/statements.h"

namespace tarvelo {

bool Locks::try_run_locks(const std::set<std::string>& series) {
  const auto values = run_lock_values(series);
  bool taken = false;
  try {
    session_.open();
    if (session_.known_pooled()) return session_.try_pooled_locks(values);
    std::array own_values{values[0], values[1], values[2], session_.backend_pid()};
    const std::string answer = session_.run(kTryRunLocks, own_values).text(0, 0);
    // None taken on a pooler's session: they go to a session of their own.
    if (answer.empty()) return session_.try_pooled_locks(values);
    taken = answer == "t";
  } catch (...) {
    release_run_locks();  // a try cut short may have taken some
    throw;
  }
  if (!taken) release_run_locks();
  return taken;
}

void Locks::release_run_locks() noexcept {
  session_.release_pooled_locks();
  // The session went, and the locks with it; a pooler's session holds none.
  if (!session_.is_open() || session_.known_pooled()) return;
  try {
    std::array values{session_.backend_pid()};
    session_.run(kReleaseRunLocks, values);
  } catch (...) {
    session_.close();
  }
}

bool Locks::try_run_lock() {
  std::array values{std::to_string(kRunLockKey)};
  return session_.run(kTryRunLock, values).text(0, 0) == "t";
}

void Locks::release_run_lock() noexcept {
  if (!session_.is_open()) return;  // the session went, and the lock with it
  try {
    std::array values{std::to_string(kRunLockKey)};
    session_.run(kReleaseRunLock, values);
  } catch (...) {
    session_.close();
  }
}

}  // namespace tarvelo
