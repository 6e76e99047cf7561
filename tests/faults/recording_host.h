// A front end for fault tests: records what a run shows and lets a test act between two lines
// of the file (kill a server, grow the file, drop a link) from the run's own thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sync/host.h"

namespace tarvelo::testing {

class RecordingHost : public SyncHost {
 public:
  // Called from process_pending_messages with the number of lines handled so far.
  std::function<void(std::int64_t lines)> after_line;

  std::vector<std::string> log;
  std::vector<std::string> informations;  // the information boxes, in order
  std::vector<std::string> messages;      // the plain message dialogs, in order
  std::int64_t maximum = -1;
  std::int64_t position = -1;
  std::string count_text;
  std::vector<std::string> waits;  // what show_waiting was told, in order

  void clear_log() override { log.clear(); }
  void append_log(const std::string& line) override { log.push_back(line); }
  void set_progress_maximum(std::int64_t value) override { maximum = value; }
  void set_progress_position(std::int64_t value) override { position = value; }
  void set_count_text(const std::string& text) override { count_text = text; }
  void show_information(const std::string& text) override { informations.push_back(text); }
  void show_message(const std::string& text) override { messages.push_back(text); }
  void process_pending_messages() override {
    if (after_line) after_line(position);
  }
  void show_waiting(const std::string& text) override { waits.push_back(text); }

  // Every text the run showed: log lines, dialogs and the count, one to a line.
  std::string everything_shown() const;
};

}  // namespace tarvelo::testing
