// The back office's locks of a run (BackOffice::try_run_locks): one for each series of its
// file, so that two runs never work on the coupons of one printer at once, and the run lock of
// older copies of the program, shared. Held from the first try that takes them all until they
// are given back, at the latest when the object goes.
#pragma once

#include <optional>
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

  // Makes the run's first contact, which tries the locks once (BackOffice::first_contact), with
  // the first batch's look-up when given. Throws what that throws, holding nothing.
  RunLock(BackOffice& banco, std::set<std::string> series, Release release,
          std::optional<BackOffice::FirstLookUp> first = std::nullopt);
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
  BackOffice& banco_;
  const std::set<std::string> series_;
  const Release release_;
  bool held_;
};

}  // namespace tarvelo
