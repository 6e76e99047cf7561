/*
 * Blocks SIGINT and SIGTERM and receives them through a signalfd instead, so that the program
 * chooses when to act: pending() only looks, take() removes one signal.
 */
#include "console/signal_watch.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace tarvelo {

struct SignalWatch::Mask {
  sigset_t set;
};

SignalWatch::SignalWatch() : previous_(std::make_unique<Mask>()) {
  sigset_t watched;
  sigemptyset(&watched);
  sigaddset(&watched, SIGINT);
  sigaddset(&watched, SIGTERM);
  if (sigprocmask(SIG_BLOCK, &watched, &previous_->set) != 0) return;
  fd_ = signalfd(-1, &watched, SFD_CLOEXEC | SFD_NONBLOCK);
  // Without a descriptor the signals must keep their default effect.
  if (fd_ < 0) sigprocmask(SIG_SETMASK, &previous_->set, nullptr);
}

SignalWatch::~SignalWatch() {
  if (fd_ < 0) return;
  ::close(fd_);
  // A watched signal not yet taken is delivered here if the old mask lets it through.
  sigprocmask(SIG_SETMASK, &previous_->set, nullptr);
}

bool SignalWatch::pending() const {
  if (fd_ < 0) return false;
  pollfd entry{fd_, POLLIN, 0};
  return poll(&entry, 1, 0) > 0;
}

int SignalWatch::take() {
  signalfd_siginfo info{};
  // The descriptor does not block: with no signal waiting, read gives -1 and the result is 0.
  if (fd_ < 0 || ::read(fd_, &info, sizeof info) != sizeof info) return 0;
  return static_cast<int>(info.ssi_signo);
}

}  // namespace tarvelo
