/*
 * Keeps what a run reports twice over: as the state a window would hold at that moment, and as a
 * text appended to events_, which alone preserves the order between different kinds of calls. The
 * readers draw on one or the other: only and without_progress filter events_, everything_shown
 * joins the state.
 */
#include "tests/support/recording_host.h"

namespace tarvelo::testing {

// The prefix needs its colon: "pos:" turns "pos:3" into "3". An empty prefix returns every event
// whole.
std::vector<std::string> RecordingHost::only(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& e : events_) {
    if (e.starts_with(prefix)) found.push_back(e.substr(prefix.size()));
  }
  return found;
}

std::vector<std::string> RecordingHost::without_progress() const {
  std::vector<std::string> found;
  for (const std::string& e : events_) {
    if (!e.starts_with("pos:") && e != "pending") found.push_back(e);
  }
  return found;
}

// Grouped by kind, not by time. Lines dropped by clear_log are missing here, though their "log:"
// events remain.
std::string RecordingHost::everything_shown() const {
  std::string text;
  for (const auto* texts : {&log, &informations, &messages}) {
    for (const std::string& line : *texts) text += line + '\n';
  }
  return text + count_text + '\n';
}

void RecordingHost::clear_log() {
  log.clear();
  events_.push_back("clear");
}

void RecordingHost::append_log(const std::string& line) {
  log.push_back(line);
  events_.push_back("log:" + line);
}

void RecordingHost::set_progress_maximum(std::int64_t value) {
  maximum = value;
  events_.push_back("max:" + std::to_string(value));
}

void RecordingHost::set_progress_position(std::int64_t value) {
  position = value;
  events_.push_back("pos:" + std::to_string(value));
}

void RecordingHost::set_count_text(const std::string& text) {
  count_text = text;
  events_.push_back("count:" + text);
}

void RecordingHost::show_information(const std::string& text) {
  informations.push_back(text);
  events_.push_back("info:" + text);
}

void RecordingHost::show_message(const std::string& text) {
  messages.push_back(text);
  events_.push_back("message:" + text);
}

// "pending" is recorded before the callback runs, so whatever the callback causes follows it in
// events_. position is still -1 if no position was set yet.
void RecordingHost::process_pending_messages() {
  events_.push_back("pending");
  if (on_pending) on_pending(position);
}

void RecordingHost::show_waiting(const std::optional<DatabasePlace>& other_run) {
  const std::string where = other_run ? "server " + other_run->server + " port " +
                                            std::to_string(other_run->port) + ", database " +
                                            other_run->database
                                      : "";
  waits.push_back(where);
  events_.push_back("waiting:" + where);
}

}  // namespace tarvelo::testing
