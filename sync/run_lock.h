// The back office's locks of a run (BackOffice::try_run_locks): one for each series of its
// file, so that two runs never work on the coupons of one printer at once, and the run lock of
// older copies of the program, shared. Held from the first try that takes them all (the one of
// the run's first contact, BackOffice::first_contact, or one of wait) until they are given
// back, at the latest when the object goes.
#pragma once

#include <set>
#include <string>

#include "backoffice/backoffice.h"
#include "sync/host.h"

namespace tarvelo {

class RunLock {
 public:
  // How the locks are given back: by their release, the session staying open for later runs,
  // or by ending the session, which takes no round trip, for a front end that sends nothing
  // more.
  enum class Release { kUnlock, kEndSession };

  // The locks of `series`, `held` when the run's first contact took them. Sends nothing.
  RunLock(BackOffice& back_office, std::set<std::string> series, Release release, bool held);
  ~RunLock() { release(); }
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // Returns once the locks are held, true when they were not at the first try. While another
  // run holds one, the host is told once that and where the run waits, and processes its
  // messages between two tries. Throws what the back office throws when a try fails, holding
  // nothing.
  bool wait(SyncHost& host);
  // Gives the locks back, when held.
  void release() noexcept;

 private:
  BackOffice& back_office_;
  const std::set<std::string> series_;
  const Release release_;
  bool held_;
};

}  // namespace tarvelo
