// The back office's run lock, held for as long as the object lives, so that two runs never work
// on one database at once. Taking it waits for a run that holds it: the host is told once that
// and where the run waits, and processes its messages between two tries.
#pragma once

#include "backoffice/backoffice.h"
#include "sync/host.h"

namespace tarvelo {

class RunLock {
 public:
  // Returns once the lock is held. Throws what the back office throws when a try fails.
  RunLock(SyncHost& host, BackOffice& banco);
  ~RunLock() { banco_.release_run_lock(); }
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

 private:
  BackOffice& banco_;
};

}  // namespace tarvelo
