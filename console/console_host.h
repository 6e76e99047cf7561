// The console's side of a run: the log lines go to standard output, one a line and nothing
// else; the progress bar (on a terminal only), the dialogs' texts and the count go to standard
// error. A log that cannot be written fails the run; a pending signal interrupts it between two
// lines. Its own texts are in the language of the texts it is given. The streams, the texts and
// the signal watch must outlive the host.
#pragma once

#include <chrono>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "console/progress_bar.h"
#include "console/signal_watch.h"
#include "console/texts.h"
#include "sync/host.h"

namespace tarvelo {

struct ConsoleStreams {
  std::ostream& out;
  std::ostream& err;
  bool err_is_terminal = false;      // draw the progress bar on err
  bool out_shares_terminal = false;  // log lines land where the bar is drawn
};

// Standard output refused the log (a full disk, a closed descriptor).
class LogWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ConsoleHost : public SyncHost {
 public:
  // signals may be null: nothing interrupts the run then.
  ConsoleHost(ConsoleStreams streams, const ConsoleTexts& texts,
              const SignalWatch* signals = nullptr);

  void clear_log() override {}  // what is written stays written
  void append_log(const std::string& line) override;
  void set_progress_maximum(std::int64_t maximum) override;
  void set_progress_position(std::int64_t position) override;
  void set_count_text(const std::string& text) override;
  void show_information(const std::string& text) override {
    last_information_ = text;
    report(text);
  }
  void show_message(const std::string& text) override { report(text); }
  // Throws Interrupted when a signal is pending (looked at a few times a second).
  void process_pending_messages() override;
  void show_waiting(const std::optional<DatabasePlace>& other_run) override;

  // Writes a line to standard error, after the log lines written so far and below the bar; to a
  // terminal with its control bytes escaped (console/terminal_text.h). Never throws.
  void report(const std::string& text);
  // The lines the run has handled, as its progress says.
  std::int64_t lines_done() const { return lines_done_; }
  // The line count, the progress maximum; none before the count has ended.
  std::optional<std::int64_t> lines_counted() const { return lines_counted_; }
  // The text of the last information box; a failed run's message.
  const std::string& last_information() const { return last_information_; }

 private:
  // Throws LogWriteError the first time standard output has refused a write.
  void check_log();

  ConsoleStreams streams_;
  const ConsoleTexts& texts_;
  ProgressBar bar_;
  const SignalWatch* signals_;
  std::chrono::steady_clock::time_point signals_looked_at_{};
  std::int64_t lines_done_ = 0;
  std::optional<std::int64_t> lines_counted_;
  bool log_failure_thrown_ = false;
  std::string last_information_;
};

}  // namespace tarvelo
