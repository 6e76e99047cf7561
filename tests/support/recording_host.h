// The front end of runs under test: writes down everything a run reports, in order (events) and
// as the state a window would show (log, dialogs, bar, count), and lets a test act between two
// lines of the file from the run's own thread. The one recording host of the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sync/host.h"

namespace tarvelo::testing {

class RecordingHost : public SyncHost {
 public:
  // Called after every round of pending messages, with the lines handled so far, when set.
  std::function<void(std::int64_t lines)> on_pending;

  // What a window would show now.
  std::vector<std::string> log;           // since the last clear
  std::vector<std::string> informations;  // the information boxes, in order
  std::vector<std::string> messages;      // the plain message dialogs, in order
  std::int64_t maximum = -1;
  std::int64_t position = -1;
  std::string count_text;
  // What show_waiting was told, in order: "server HOST port N, database D", "" for no longer.
  std::vector<std::string> waits;

  // Every call as one text: "clear", "log:<line>", "max:<n>", "pos:<n>", "count:<text>",
  // "info:<text>", "message:<text>", "pending", "waiting:<where>" ("waiting:" when no longer).
  const std::vector<std::string>& events() const { return events_; }
  // The events that start with prefix, with the prefix taken off.
  std::vector<std::string> only(const std::string& prefix) const;
  // The events but the per-line ones ("pos:" and "pending").
  std::vector<std::string> without_progress() const;
  // Every text the run showed: log lines, dialogs and the count, one to a line.
  std::string everything_shown() const;

  void clear_log() override;
  void append_log(const std::string& line) override;
  void set_progress_maximum(std::int64_t value) override;
  void set_progress_position(std::int64_t value) override;
  void set_count_text(const std::string& text) override;
  void show_information(const std::string& text) override;
  void show_message(const std::string& text) override;
  void process_pending_messages() override;
  void show_waiting(const std::optional<DatabasePlace>& other_run) override;

 private:
  std::vector<std::string> events_;
};

}  // namespace tarvelo::testing
