// What the window Form1 does, apart from the widgets it does it with: the connect action, the run
// action, the buttons' states, the busy cursor, the guard against nested runs and connects,
// closing during a run or a connect, the dialogs in their order, the hand-over of a run's log
// lines and progress to the widgets, and the rounds of pending messages while a run or a connect
// goes on.
// Both windows (Qt's, Win32's) hold one and forward their events to it; it reaches their widgets
// only through FormView. It owns the back-office connection POSTGRES for the window's life.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backoffice/backoffice.h"
#include "sync/host.h"
#include "sync/settings.h"
#include "ui/behaviour/form_view.h"

namespace tarvelo {

// What the window starts with.
struct FormSettings {
  // Its server and password are the boxes' first texts; the run takes the rest as it is.
  Settings settings;
  // MFD.txt is looked for here.
  std::filesystem::path executable_folder;
  // The settings file's warnings, one line each, shown once when the window opens.
  std::vector<std::string> warnings;
};

class FormBehaviour : private SyncHost {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // Keeps `view`, which must outlive it; calls nothing of it until controls_created().
  FormBehaviour(FormView& view, FormSettings settings,
                Clock clock = std::chrono::steady_clock::now);

  // The view's controls exist: gives the buttons their first states.
  void controls_created();
  // The window is on screen: the settings file's warnings, if any, in one plain message, once.
  void shown();
  // Button1Click, the connect action: conecta with the texts as typed, then the message, then
  // Button3 enabled. A failure of conecta goes to the error box and changes nothing. While the
  // server is awaited the window takes its messages, as during a run.
  void Button1Click();
  // Button3Click, the run action: sincroniza to its end, both buttons disabled meanwhile.
  // Both actions show the busy cursor from the click until their answer: their first dialog, or
  // their end when they show none.
  void Button3Click();
  // The operator asks to close the window: true when it may close now; during a run or a
  // connect false, and the window is closed through FormView::close_window() once it has ended.
  bool close_requested();

  bool running() const { return running_; }
  // What the run reports to; for tests and benchmarks that reach the widgets through it.
  SyncHost& host() { return *this; }

 private:
  void clear_log() override;
  void append_log(const std::string& line) override;
  void set_progress_maximum(std::int64_t maximum) override;
  void set_progress_position(std::int64_t position) override;
  void set_count_text(const std::string& text) override;
  void show_information(const std::string& text) override;
  void show_message(const std::string& text) override;
  void process_pending_messages() override;
  void show_waiting(const std::optional<DatabasePlace>& other_run) override;

  void connect();
  void run();
  void show_busy(bool busy);
  void end_run();
  void close_if_requested();
  void show_progress();
  void show_pending();
  void show_failure(const std::exception& failure);

  FormView& view_;
  FormSettings settings_;
  Clock clock_;
  BackOffice POSTGRES;
  std::int64_t progress_maximum_ = 100;
  std::int64_t progress_position_ = 0;
  // During a run, log lines and the bar's position reach the widgets a few times a second.
  std::vector<std::string> pending_log_;
  std::chrono::steady_clock::time_point last_shown_{};
  // The last round of the window's messages in this action; none yet.
  std::optional<std::chrono::steady_clock::time_point> last_processed_;
  bool connecting_ = false;
  bool running_ = false;
  bool busy_ = false;
  bool close_requested_ = false;
};

}  // namespace tarvelo
