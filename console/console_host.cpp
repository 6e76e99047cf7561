#include "console/console_host.h"

#include <cerrno>
#include <system_error>

#include "backoffice/interrupted.h"
#include "console/terminal_text.h"

namespace tarvelo {
namespace {

constexpr std::chrono::milliseconds kLookAtSignalsEvery{50};

}  // namespace

ConsoleHost::ConsoleHost(ConsoleStreams streams, const ConsoleTexts& texts,
                         const SignalWatch* signals)
    : streams_(streams), texts_(texts), bar_(streams.err, texts), signals_(signals) {}

void ConsoleHost::append_log(const std::string& line) {
  if (streams_.out_shares_terminal) bar_.erase();
  streams_.out << line << '\n';
  check_log();
}

void ConsoleHost::check_log() {
  if (streams_.out.good() || log_failure_thrown_) return;
  const int error = errno;
  log_failure_thrown_ = true;
  streams_.out.clear();  // so that the flushes of later reports do not stumble on it
  throw LogWriteError(texts_(Text::kLogRefused, {error != 0 ? std::generic_category().message(error)
                                                            : texts_(Text::kWriteFailed)}));
}

void ConsoleHost::process_pending_messages() {
  if (signals_ == nullptr) return;
  // A clock read costs far less than asking the system about the descriptor at every line.
  const auto now = std::chrono::steady_clock::now();
  if (now - signals_looked_at_ < kLookAtSignalsEvery) return;
  signals_looked_at_ = now;
  if (signals_->pending()) throw Interrupted{};
}

void ConsoleHost::set_progress_maximum(std::int64_t maximum) {
  lines_counted_ = maximum;
  if (streams_.err_is_terminal) bar_.start(maximum);
}

void ConsoleHost::set_progress_position(std::int64_t position) {
  lines_done_ = position;
  if (streams_.out_shares_terminal) streams_.out.flush();
  bar_.update(position);
}

// The end of a run that succeeded: all of the log must have been written before it says so.
void ConsoleHost::set_count_text(const std::string& text) {
  streams_.out.flush();
  check_log();
  report("Qt.Cupons Inseridos: " + text);
}

void ConsoleHost::show_waiting(const std::optional<DatabasePlace>& other_run) {
  if (!other_run) return;
  report(texts_(Text::kWaiting,
                {other_run->server, std::to_string(other_run->port), other_run->database}));
}

void ConsoleHost::report(const std::string& text) {
  streams_.out.flush();  // where both streams reach one file, the log comes first
  bar_.settle();
  streams_.err << (streams_.err_is_terminal ? terminal_text(text) : text) << '\n' << std::flush;
}

}  // namespace tarvelo
