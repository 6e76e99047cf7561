// Where a synchronisation run reports to: the log, the progress, the count, the dialogs, a round
// of pending messages and news of a wait for another run, as data that each front end words in
// its own language. What the run is to do comes to it in its SyncRequest, not from here. The
// window is one implementation, the console another, the tests a recording one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "backoffice/database_place.h"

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
  // The run waits for another run on `other_run` to end, or no longer (nullopt). Must not throw.
  virtual void show_waiting(const std::optional<DatabasePlace>& other_run) = 0;
};

}  // namespace tarvelo
