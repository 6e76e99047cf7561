#include "console/console_host.h"

namespace tarvelo {

ConsoleHost::ConsoleHost(ConsoleStreams streams) : streams_(streams), bar_(streams.err) {}

void ConsoleHost::append_log(const std::string& line) {
  if (streams_.out_shares_terminal) bar_.erase();
  streams_.out << line << '\n';
}

void ConsoleHost::set_progress_maximum(std::int64_t maximum) {
  if (streams_.err_is_terminal) bar_.start(maximum);
}

void ConsoleHost::set_progress_position(std::int64_t position) {
  if (streams_.out_shares_terminal) streams_.out.flush();
  bar_.update(position);
}

void ConsoleHost::set_count_text(const std::string& text) {
  report("Qt.Cupons Inseridos: " + text);
}

void ConsoleHost::show_waiting(const std::string& text) {
  if (!text.empty()) report(text);
}

void ConsoleHost::report(const std::string& text) {
  streams_.out.flush();  // where both streams reach one file, the log comes first
  bar_.settle();
  streams_.err << text << '\n' << std::flush;
}

}  // namespace tarvelo
