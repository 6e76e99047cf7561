#include "console/reconcile_console.h"

#include <exception>
#include <iostream>
#include <string>

#include "backoffice/backoffice.h"
#include "console/console.h"
#include "console/console_host.h"
#include "console/console_run.h"
#include "console/local_time.h"
#include "console/reconcile_report.h"
#include "console/run_report.h"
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

// The reconcile itself, how it ended going to `record`. Returns the exit status.
int compare(ConsoleHost& host, BackOffice& back_office, const ConsoleTexts& texts,
            ReconcileRequest& request, ReconcileRecord& record) {
  if (reconcile(host, back_office, request) == ReconcileOutcome::kCompanyMissing) {
    record.run.outcome = "company missing";
    host.report(std::string(kCompanyMissing));
    return kExitUsage;
  }
  // Every line must have reached standard output before the reconcile says how it ended.
  std::cout.flush();
  if (!std::cout.good()) {
    throw LogWriteError(texts(Text::kLogRefused, {texts(Text::kWriteFailed)}));
  }
  const bool agree = record.counts.differences() == 0;
  record.run.outcome = agree ? "agree" : "differences found";
  return agree ? kExitConcluded : kExitDifferences;
}

}  // namespace

int reconcile_console(const ConsoleArguments& args, const Settings& settings,
                      const std::string& password, const std::filesystem::path& input_file,
                      const ConsoleTexts& texts) {
  ConsoleRun run(settings, texts);
  ConsoleHost& host = run.host();
  ReconcileRecord record{.run = facts_at_start(input_file, settings, !args.report.empty())};
  DifferenceOutput output(host, args, texts);
  ReconcileRequest request{.company_code = args.company_code,
                           .input_file = input_file,
                           .codepage = settings.codepage,
                           .batch = settings.batch,
                           .difference = [&output](const Difference& d) { output.add(d); },
                           .counts = &record.counts,
                           .keep_session = false};
  record.run.exit_status = run.logged_in(password, record.run, [&] {
    return compare(host, run.back_office(), texts, request, record);
  });
  run.ended(record.run);
  std::string summary = reconcile_summary(record, local_minute(record.run.started), texts);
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
  return record.run.exit_status;
}

}  // namespace tarvelo
