// SIGINT and SIGTERM as a descriptor, for as long as the object lives: both are blocked and
// arrive on a signalfd that a run watches between lines and during every wait for the server,
// so that an interruption ends the run where it stands with a word, not in silence. The mask
// before is restored on destruction. Windows has no such descriptor: there fd() is -1.
#pragma once

#include <csignal>
#include <memory>

namespace tarvelo {

class SignalWatch {
 public:
  SignalWatch();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Readable once a signal is pending; -1 when the system gave no descriptor.
  int fd() const { return fd_; }
  // Whether a signal is pending, without taking it.
  bool pending() const;
  // Takes the pending signal and returns its number; 0 when none is.
  int take();

 private:
  struct Mask;  // the signal mask before, where the system has one
  std::unique_ptr<Mask> previous_;
  int fd_ = -1;
};

// The exit status a shell gives a program that a signal ended: 128 + its number.
inline constexpr int exit_status_of_signal(int signal) { return 128 + signal; }

}  // namespace tarvelo
