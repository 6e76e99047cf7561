// The back office's advisory locks, of two families. The run's locks (kTryRunLocks, see
// series_lock.h): one for each series of the run's file and the run lock of older copies,
// shared, tried all at once and never waited for; behind a pooler they are held by a session of
// their own (PooledRunLock), and every write begins with their guard. The lock of older copies
// (kTryRunLock): kRunLockKey alone, exclusively, as such a copy takes it. A closed session is
// opened first; a session that ends frees every lock it holds. Views the back office's session;
// lives no longer than it.
#pragma once

#include <set>
#include <string>

namespace tarvelo {

class Session;

class Locks {
 public:
  explicit Locks(Session& session) : session_(session) {}
  Locks(const Locks&) = delete;
  Locks& operator=(const Locks&) = delete;

  // One try of the run's locks for these series, never waiting: true once the session holds
  // every one (behind a pooler: the session of the locks, and then no write of a run that held
  // them before is under way). When it returns false or throws, none of them is held. Throws
  // DatabaseError for a pool in statement mode, which cannot hold them.
  bool try_run_locks(const std::set<std::string>& series);
  // Gives back every lock that try_run_locks took, and ends the session of the locks; when that
  // cannot be done the session is closed, which frees them too.
  void release_run_locks() noexcept;

  // The lock as older copies of the program take it. One try, true once this session holds it;
  // while it does, no run of this copy or an older one gets its locks.
  bool try_run_lock();
  // Gives that lock back; when that cannot be done the session is closed, which frees it too.
  void release_run_lock() noexcept;

 private:
  Session& session_;
};

}  // namespace tarvelo
