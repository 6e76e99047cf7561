// The console's side of a run: the log lines go to standard output, one a line and nothing
// else; the progress bar (on a terminal only), the dialogs' texts and the count go to standard
// error. The streams must outlive the host.
#pragma once

#include <ostream>
#include <string>

#include "console/progress_bar.h"
#include "sync/host.h"

namespace tarvelo {

struct ConsoleStreams {
  std::ostream& out;
  std::ostream& err;
  bool err_is_terminal = false;      // draw the progress bar on err
  bool out_shares_terminal = false;  // log lines land where the bar is drawn
};

class ConsoleHost : public SyncHost {
 public:
  explicit ConsoleHost(ConsoleStreams streams);

  void clear_log() override {}  // what is written stays written
  void append_log(const std::string& line) override;
  void set_progress_maximum(std::int64_t maximum) override;
  void set_progress_position(std::int64_t position) override;
  void set_count_text(const std::string& text) override;
  void show_information(const std::string& text) override { report(text); }
  void show_message(const std::string& text) override { report(text); }
  void process_pending_messages() override {}  // nothing waits for attention
  void show_waiting(const std::string& text) override;

  // Writes a line to standard error, after the log lines written so far and below the bar.
  void report(const std::string& text);

 private:
  ConsoleStreams streams_;
  ProgressBar bar_;
};

}  // namespace tarvelo
