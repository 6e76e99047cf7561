// A view for the window's behaviour that writes down what reaches its widgets and dialogs, one
// line each ("buttons 1 0", "log A|B", "message: text"), keeps whether the busy cursor shows, and
// runs hooks inside its dialogs and rounds of pending messages, where an operator's clicks would
// be handled.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/behaviour/form_view.h"

namespace tarvelo::testing {

class RecordingView : public FormView {
 public:
  std::string server, password, company_code, user_code;
  std::vector<std::string> calls;
  std::int64_t bar_maximum = -1, bar_position = -1;
  bool busy = false;
  std::function<void()> while_processing;
  std::function<void()> while_dialog;

  std::string server_text() override { return server; }
  std::string password_text() override { return password; }
  std::string empresa_text() override { return company_code; }
  std::string usuario_text() override { return user_code; }

  void clear_log() override { calls.push_back("clear"); }
  void append_log(const std::vector<std::string>& lines) override {
    std::string call = "log ";
    for (const std::string& line : lines) call += (&line == &lines.front() ? "" : "|") + line;
    calls.push_back(call);
  }
  void show_progress(std::int64_t maximum, std::int64_t position) override {
    bar_maximum = maximum;
    bar_position = position;
  }
  void set_count_text(const std::string& text) override { calls.push_back("count " + text); }
  void enable_buttons(bool connect, bool run) override {
    calls.push_back("buttons " + std::to_string(connect) + " " + std::to_string(run));
  }
  void show_busy(bool shown) override { busy = shown; }

  void show_message(const std::string& text) override { dialog("message: " + text); }
  void show_information(const std::string& text) override { dialog("information: " + text); }
  void show_error(const std::string& text) override { dialog("error: " + text); }

  void process_pending_messages() override {
    if (while_processing) while_processing();
  }
  void show_waiting(const std::string& text) override { calls.push_back("waiting " + text); }
  void close_window() override { calls.push_back("close"); }

 private:
  void dialog(const std::string& call) {
    calls.push_back(call);
    if (while_dialog) while_dialog();
  }
};

}  // namespace tarvelo::testing
