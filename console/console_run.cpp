#include "console/console_run.h"

#include <csignal>
#include <exception>
#include <iostream>
#include <system_error>

#include "backoffice/interrupted.h"
#include "console/console.h"
#include "console/sha256.h"
#include "console/terminal.h"
#include "sync/error_text.h"

namespace tarvelo {
namespace {

std::string signal_name(int signal, const ConsoleTexts& texts) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
  }
  return texts(Text::kSignalNumber, {std::to_string(signal)});
}

}  // namespace

RunFacts facts_at_start(const std::filesystem::path& file, const Settings& settings,
                        bool described) {
  RunFacts facts{.file = file,
                 .server = settings.server,
                 .port = settings.connection.port,
                 .database = settings.connection.database,
                 .started = std::chrono::system_clock::now()};
  if (!described) return facts;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) return facts;
  try {
    facts.file_sha256 = sha256_of_file(file);
    facts.file_size = size;
  } catch (const std::exception&) {
    // unreadable: the run says why
  }
  return facts;
}

namespace {

ConnectionSettings interrupted_by(ConnectionSettings settings, const SignalWatch& signals) {
  settings.interrupt = signals.fd();
  return settings;
}

}  // namespace

ConsoleRun::ConsoleRun(const Settings& settings, const ConsoleTexts& texts)
    : settings_(settings),
      texts_(texts),
      back_office_(interrupted_by(settings.connection, signals_)),
      host_(ConsoleStreams{std::cout, std::cerr, is_terminal(kStandardError),
                           shares_terminal(kStandardOutput, kStandardError)},
            texts, &signals_),
      started_(std::chrono::steady_clock::now()) {}

void ConsoleRun::ended(RunFacts& facts) const {
  facts.lines_counted = host_.lines_counted();
  facts.elapsed = std::chrono::steady_clock::now() - started_;
  facts.ended = std::chrono::system_clock::now();
}

int ConsoleRun::logged_in(const std::string& password, RunFacts& facts,
                          const std::function<int()>& work) {
  facts.outcome = "failed";
  try {
    // The session's settings go with the run's first statement.
    if (!back_office_.log_in(settings_.server, password)) {
      facts.failure = "Erro na conexao";
      host_.report(facts.failure);
      return kExitFailure;
    }
    return work();
  } catch (const Interrupted&) {
    // What was committed stays; the shell learns which signal ended the run.
    facts.outcome = "interrupted";
    const int signal = signals_.take();
    facts.failure = texts_(Text::kInterrupted,
                           {signal_name(signal, texts_), std::to_string(host_.lines_done())});
    host_.report(facts.failure);
    return exit_status_of_signal(signal != 0 ? signal : SIGINT);
  } catch (const std::exception& error) {
    facts.failure = error_box_text(error);
    host_.report(facts.failure);
    return kExitFailure;
  }
}

}  // namespace tarvelo
