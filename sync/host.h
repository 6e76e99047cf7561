// Where a synchronisation run reports to: the log, the progress, the count, the dialogs, a round
// of pending messages and news of a wait for another run. What the run is to do comes to it in
// its SyncRequest, not from here. The window is one implementation, the console another, the
// tests a recording one.
#pragma once

#include <cstdint>
#include <string>

namespace tarvelo {

class SyncHost {
 public:
  virtual ~SyncHost() = default;

  virtual void clear_log() = 0;
  virtual void append_log(const std::string& line) = 0;
  virtual void set_progress_maximum(std::int64_t maximum) = 0;
  virtual void set_progress_position(std::int64_t position) = 0;
  virtual void set_count_text(const std::string& text) = 0;
  // The information box (caption "Vek-Moru"); returns when it is closed.
  virtual void show_information(const std::string& text) = 0;
  // The plain message dialog; returns when it is closed.
  virtual void show_message(const std::string& text) = 0;
  virtual void process_pending_messages() = 0;
  // The run waits for another run to end (text says so, and where), or no longer ("").
  // Must not throw.
  virtual void show_waiting(const std::string& text) = 0;
};

}  // namespace tarvelo
