// The run's locks where the back office's session is a pooler's (Connection::Session::kPooled):
// held by a session of their own, in an open transaction, as the transaction's locks
// (kTryRunXactLocks), so that they end with the transaction or the session and are never left
// with a server connection of the pool for other clients. An open transaction keeps one server
// connection of a pool in transaction mode to itself; a pool in statement mode refuses it, and
// the run with it. Every write transaction of the back office's session then begins with the
// guard (guard_calls), which fails it before it writes unless the lock's server process still
// holds every lock, and holds the run's write keys (kWriteKeyClass) until it ends.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "backoffice/connection.h"
#include "backoffice/database_error.h"

namespace tarvelo {

// The failure of a write whose run no longer holds its locks, or of one with no run's locks.
inline constexpr std::string_view kRunLockLost =
    "The run lost its lock on the server: nothing more was committed";
// The failure of a run through a pool in statement mode.
inline constexpr std::string_view kStatementPooling =
    "The connection pool works in statement mode, in which a run cannot hold its lock: connect "
    "straight to the server, or through a pool in session or transaction mode";

// Whether `refused` is the guard's failure: the run's locks were no longer held.
bool is_lost_run_lock(const StatementRefused& refused);

class PooledRunLock {
 public:
  // `session`: logged in as the back office's, its own.
  explicit PooledRunLock(std::unique_ptr<Connection> session);
  PooledRunLock(const PooledRunLock&) = delete;
  PooledRunLock& operator=(const PooledRunLock&) = delete;
  // Ends the session, which ends its transaction and the locks without a round trip.
  ~PooledRunLock();

  // One try of the locks that kTryRunLocks's first three values name, never waiting for one:
  // true once every one is held, and then the writes of any run that held them before are done
  // (kWaitWriteKeys); otherwise the try is rolled back, holding none. Throws what the session
  // throws, DatabaseError(kStatementPooling) for a pool in statement mode; the object is then
  // not to be used again.
  bool try_take(const std::array<std::string, 3>& run_lock_values);
  bool held() const { return held_; }

  // The guard's calls, which view this object: to go first in every write transaction while
  // held().
  std::array<Connection::Call, 2> guard_calls() const;

  // Rolls the transaction back, which gives the locks back, and ends the session.
  void release() noexcept;

 private:
  std::unique_ptr<Connection> session_;
  bool held_ = false;
  std::array<std::string, 2> write_keys_;  // kWriteKeysParameters's values
  std::array<std::string, 4> check_;       // kCheckRunLocksParameters's values
};

}  // namespace tarvelo
