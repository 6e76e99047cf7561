#include "console/reconcile_console.h"

#include <chrono>
#include <exception>
#include <iostream>
#include <string>
#include <system_error>

#include "backoffice/backoffice.h"
#include "backoffice/interrupted.h"
#include "console/console.h"
#include "console/console_host.h"
#include "console/local_time.h"
#include "console/reconcile_report.h"
#include "console/run_report.h"
#include "console/sha256.h"
#include "console/signal_watch.h"
#include "console/terminal.h"
#include "sync/error_text.h"
#include "sync/reconcile.h"

namespace tarvelo {
namespace {

constexpr std::string_view kCompanyMissing = "Empresa deve ser definida !";

// Every difference as it is found: its line on standard output, and its element of the report
// and row of the CSV when they are asked for, held until they are written at the end.
class DifferenceOutput {
 public:
  DifferenceOutput(ConsoleHost& host, const ConsoleArguments& args, const ConsoleTexts& texts)
      : host_(host), texts_(texts), json_(!args.report.empty()), csv_(!args.csv.empty()) {
    if (csv_) csv_text_ = csv_head(texts);
  }

  void add(const Difference& difference) {
    host_.append_log(difference_line(difference));
    if (json_) {
      if (!json_text_.empty()) json_text_ += ",\n";
      json_text_ += "    " + difference_json(difference);
    }
    if (csv_) csv_text_ += difference_csv(difference, texts_);
  }
  const std::string& json() const { return json_text_; }
  const std::string& csv() const { return csv_text_; }

 private:
  ConsoleHost& host_;
  const ConsoleTexts& texts_;
  const bool json_;
  const bool csv_;
  std::string json_text_;
  std::string csv_text_;
};

void describe_file(ReconcileRecord& record) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(record.file, error);
  if (error) return;
  try {
    record.file_sha256 = sha256_of_file(record.file);
    record.file_size = size;
  } catch (const std::exception&) {
    // unreadable: the reconcile says why
  }
}

std::string signal_name(int signal, const ConsoleTexts& texts) {
  if (signal == SIGINT) return "SIGINT";
  if (signal == SIGTERM) return "SIGTERM";
  return texts(Text::kSignalNumber, {std::to_string(signal)});
}

// The reconcile itself, how it ended going to `record`. Returns the exit status.
int compare(ConsoleHost& host, BackOffice& back_office, SignalWatch& signals,
            const ConsoleTexts& texts, const Settings& settings, const std::string& password,
            ReconcileRequest& request, ReconcileRecord& record) {
  record.outcome = "failed";
  try {
    if (!back_office.log_in(settings.server, password)) {
      record.failure = "Erro na conexao";
      host.report(record.failure);
      return kExitFailure;
    }
    if (reconcile(host, back_office, request) == ReconcileOutcome::kCompanyMissing) {
      record.outcome = "company missing";
      host.report(std::string(kCompanyMissing));
      return kExitUsage;
    }
    // Every line must have reached standard output before the reconcile says how it ended.
    std::cout.flush();
    if (!std::cout.good()) {
      throw LogWriteError(texts(Text::kLogRefused, {texts(Text::kWriteFailed)}));
    }
    const bool agree = record.counts.differences() == 0;
    record.outcome = agree ? "agree" : "differences found";
    return agree ? kExitConcluded : kExitDifferences;
  } catch (const Interrupted&) {
    record.outcome = "interrupted";
    const int signal = signals.take();
    record.failure =
        texts(Text::kInterrupted, {signal_name(signal, texts), std::to_string(host.lines_done())});
    host.report(record.failure);
    return exit_status_of_signal(signal != 0 ? signal : SIGINT);
  } catch (const std::exception& error) {
    record.failure = error_box_text(error);
    host.report(record.failure);
    return kExitFailure;
  }
}

}  // namespace

int reconcile_console(const ConsoleArguments& args, const Settings& settings,
                      const std::string& password, const std::filesystem::path& input_file,
                      const ConsoleTexts& texts) {
  SignalWatch signals;
  ConnectionSettings connection = settings.connection;
  connection.interrupt = signals.fd();
  BackOffice back_office(connection);
  const ConsoleStreams streams{std::cout, std::cerr, is_terminal(kStandardError),
                               shares_terminal(kStandardOutput, kStandardError)};
  ConsoleHost host(streams, texts, &signals);
  ReconcileRecord record{.file = input_file,
                         .server = settings.server,
                         .port = settings.connection.port,
                         .database = settings.connection.database,
                         .started = std::chrono::system_clock::now()};
  const auto started = std::chrono::steady_clock::now();
  if (!args.report.empty()) describe_file(record);
  DifferenceOutput output(host, args, texts);
  ReconcileRequest request{.company_code = args.company_code,
                           .input_file = input_file,
                           .codepage = settings.codepage,
                           .batch = settings.batch,
                           .difference = [&output](const Difference& d) { output.add(d); },
                           .counts = &record.counts,
                           .keep_session = false};
  record.exit_status =
      compare(host, back_office, signals, texts, settings, password, request, record);
  record.lines_counted = host.lines_counted();
  record.elapsed = std::chrono::steady_clock::now() - started;
  record.ended = std::chrono::system_clock::now();
  std::string summary = reconcile_summary(record, local_minute(record.started), texts);
  summary.pop_back();  // report ends the line
  host.report(summary);
  try {
    if (!args.report.empty()) {
      write_atomically(args.report, reconcile_report(record, output.json()), texts);
    }
    if (!args.csv.empty()) write_atomically(args.csv, output.csv(), texts);
  } catch (const std::exception& error) {
    host.report(error.what());
    return kExitFailure;
  }
  return record.exit_status;
}

}  // namespace tarvelo
