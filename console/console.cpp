#include "console/console.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "backoffice/backoffice.h"
#include "backoffice/interrupted.h"
#include "console/arguments.h"
#include "console/console_host.h"
#include "console/signal_watch.h"
#include "sync/error_text.h"
#include "sync/sincroniza.h"

namespace tarvelo {
namespace {

constexpr const char* kProgram = "tarvelo-sync";

int usage_error(const std::string& text) {
  std::cerr << kProgram << ": " << text << "\nTry '" << kProgram
            << " --help' for more information.\n";
  return kExitUsage;
}

// The environment's PGPASSWORD wins over the settings file, even when empty.
std::string password(const Settings& settings) {
  const char* from_environment = std::getenv("PGPASSWORD");
  return from_environment != nullptr ? from_environment : settings.password;
}

int exit_status(SyncOutcome outcome) {
  switch (outcome) {
    case SyncOutcome::kConcluded:
      return kExitConcluded;
    case SyncOutcome::kCompanyMissing:
      return kExitUsage;
    case SyncOutcome::kFailed:
      break;
  }
  return kExitFailure;
}

bool shares_terminal(int a, int b) {
  if (!::isatty(a) || !::isatty(b)) return false;
  const char* name_a = ::ttyname(a);
  if (name_a == nullptr) return true;
  const std::string first = name_a;  // ttyname's buffer is reused by the next call
  const char* name_b = ::ttyname(b);
  return name_b == nullptr || first == name_b;
}

std::string signal_name(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
  }
  return "signal " + std::to_string(signal);
}

// What was committed stays; the shell learns which signal ended the run.
int interrupted(ConsoleHost& host, SignalWatch& signals) {
  const int signal = signals.take();
  host.report("Interrupted by " + signal_name(signal) + " after line " +
              std::to_string(host.lines_done()));
  return exit_status_of_signal(signal != 0 ? signal : SIGINT);
}

int synchronise(const ConsoleArguments& args, const Settings& settings,
                const std::filesystem::path& folder) {
  SignalWatch signals;
  ConnectionSettings connection = settings.connection;
  connection.interrupt = signals.fd();
  BackOffice banco(connection);

  const ConsoleStreams streams{std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1,
                               shares_terminal(STDOUT_FILENO, STDERR_FILENO)};
  ConsoleHost host(streams, &signals);
  try {
    if (!banco.conecta(settings.server, password(settings))) {
      host.report("Erro na conexao");
      return kExitFailure;
    }
    const SyncRequest request{.empresa = args.empresa,
                              .usuario = args.usuario,
                              .input_file = args.file.empty() ? folder / "MFD.txt" : args.file,
                              .codepage = settings.codepage,
                              .batch = settings.batch};
    return exit_status(sincroniza(host, banco, request));
  } catch (const Interrupted&) {
    return interrupted(host, signals);
  } catch (const std::exception& error) {
    host.report(error_box_text(error));
    return kExitFailure;
  }
}

}  // namespace

int run_console(const std::vector<std::string>& arguments,
                const std::filesystem::path& executable_folder,
                const std::function<Settings()>& load_settings) {
  const ParsedArguments parsed = parse_arguments(arguments);
  switch (parsed.action) {
    case ParsedArguments::Action::kHelp:
      std::cout << parsed.text;
      return kExitConcluded;
    case ParsedArguments::Action::kVersion:
      std::cout << kProgram << ' ' << TARVELO_VERSION << '\n';
      return kExitConcluded;
    case ParsedArguments::Action::kUsageError:
      return usage_error(parsed.text);
    case ParsedArguments::Action::kRun:
      break;
  }
  return synchronise(parsed.arguments, parsed.arguments.override(load_settings()),
                     executable_folder);
}

}  // namespace tarvelo
