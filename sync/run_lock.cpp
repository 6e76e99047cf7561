#include "sync/run_lock.h"

#include <chrono>
#include <optional>
#include <thread>
#include <utility>

namespace tarvelo {
namespace {

// Short enough for a window to feel alive between two tries, long enough to cost the server
// nothing worth measuring.
constexpr std::chrono::milliseconds kBetweenTries{50};

}  // namespace

RunLock::RunLock(BackOffice& back_office, std::set<std::string> series, Release release, bool held)
    : back_office_(back_office), series_(std::move(series)), release_(release), held_(held) {}

bool RunLock::wait(SyncHost& host) {
  if (held_) return false;
  host.show_waiting(back_office_.where());
  // The host learns that the wait is over however it ends.
  struct WaitShown {
    SyncHost& host;
    ~WaitShown() { host.show_waiting(std::nullopt); }
  } wait_shown{host};
  do {
    host.process_pending_messages();
    std::this_thread::sleep_for(kBetweenTries);
  } while (!back_office_.locks().try_run_locks(series_));
  held_ = true;
  return true;
}

void RunLock::release() noexcept {
  if (!held_) return;
  held_ = false;
  if (release_ == Release::kEndSession) {
    back_office_.end_session();
  } else {
    back_office_.locks().release_run_locks();
  }
}

}  // namespace tarvelo
