#include "sync/run_lock.h"

#include <chrono>
#include <optional>
#include <thread>

namespace tarvelo {
namespace {

// Short enough for a window to feel alive between two tries, long enough to cost the server
// nothing worth measuring.
constexpr std::chrono::milliseconds kBetweenTries{50};

}  // namespace

RunLock::RunLock(SyncHost& host, BackOffice& banco) : banco_(banco) {
  if (banco.try_run_lock()) return;
  host.show_waiting(banco.where());
  // The host learns that the wait is over however it ends.
  struct WaitShown {
    SyncHost& host;
    ~WaitShown() { host.show_waiting(std::nullopt); }
  } wait_shown{host};
  do {
    host.process_pending_messages();
    std::this_thread::sleep_for(kBetweenTries);
  } while (!banco.try_run_lock());
}

}  // namespace tarvelo
