// A front end for runs under test: it writes down, in order, everything the run tells it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sync/host.h"

namespace tarvelo::testing {

class RecordingHost : public SyncHost {
 public:
  // Called after every round of pending messages, when set.
  std::function<void()> on_pending;

  // Every call as one text: "clear", "log:<line>", "max:<n>", "pos:<n>", "count:<text>",
  // "info:<text>", "message:<text>", "pending", "waiting:<text>".
  const std::vector<std::string>& events() const { return events_; }

  // The events that start with prefix, with the prefix taken off.
  std::vector<std::string> only(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& e : events_) {
      if (e.starts_with(prefix)) found.push_back(e.substr(prefix.size()));
    }
    return found;
  }

  // The events but the per-line ones ("pos:" and "pending").
  std::vector<std::string> without_progress() const {
    std::vector<std::string> found;
    for (const std::string& e : events_) {
      if (!e.starts_with("pos:") && e != "pending") found.push_back(e);
    }
    return found;
  }

  void clear_log() override { events_.push_back("clear"); }
  void append_log(const std::string& line) override { events_.push_back("log:" + line); }
  void set_progress_maximum(std::int64_t maximum) override {
    events_.push_back("max:" + std::to_string(maximum));
  }
  void set_progress_position(std::int64_t position) override {
    events_.push_back("pos:" + std::to_string(position));
  }
  void set_count_text(const std::string& text) override { events_.push_back("count:" + text); }
  void show_information(const std::string& text) override { events_.push_back("info:" + text); }
  void show_message(const std::string& text) override { events_.push_back("message:" + text); }
  void process_pending_messages() override {
    events_.push_back("pending");
    if (on_pending) on_pending();
  }
  void show_waiting(const std::string& text) override { events_.push_back("waiting:" + text); }

 private:
  std::vector<std::string> events_;
};

}  // namespace tarvelo::testing
