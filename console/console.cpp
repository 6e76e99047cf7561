#include "console/console.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <system_error>

#include "backoffice/backoffice.h"
#include "backoffice/interrupted.h"
#include "console/arguments.h"
#include "console/console_host.h"
#include "console/console_run.h"
#include "console/file_identity.h"
#include "console/local_time.h"
#include "console/password_source.h"
#include "console/reconcile_console.h"
#include "console/report_target.h"
#include "console/run_report.h"
#include "console/sha256.h"
#include "console/short_read.h"
#include "console/signal_watch.h"
#include "console/terminal.h"
#include "sync/error_text.h"
#include "sync/sincroniza.h"

namespace tarvelo {
namespace {

constexpr const char* kProgram = "tarvelo-sync";

int usage_error(const std::string& text, const ConsoleTexts& texts) {
  std::cerr << kProgram << ": " << text << "\n" << texts(Text::kTryHelp, {kProgram}) << "\n";
  return kExitUsage;
}

// The environment's PGPASSWORD wins over the settings file, even when empty.
std::string password(const Settings& settings) {
  const char* from_environment = std::getenv("PGPASSWORD");
  return from_environment != nullptr ? from_environment : settings.password;
}

// There is no default label, so a compiler can warn when a new outcome is not handled; kFailed
// shares the return after the switch.
const char* outcome_name(SyncOutcome outcome) {
  switch (outcome) {
    case SyncOutcome::kConcluded:
      return "concluded";
    case SyncOutcome::kCompanyMissing:
      return "company missing";
    case SyncOutcome::kFailed:
      break;
  }
  return "failed";
}

// A missing company counts as a usage error, the status 2 that the help text promises, and not as
// a failure.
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

FileState file_state(const std::filesystem::path& file) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  return {identity_of_path(file), error ? std::nullopt : std::optional<std::uintmax_t>(size)};
}

// What the line pass read of the input file: the digest of the report and the clues of a file
// read short, from the start again where the pass starts again.
struct ReadWatch {
  explicit ReadWatch(bool digest) : digest(digest) {}

  void add(std::string_view bytes) {
    clues.add(bytes);
    if (digest) sha256.add(bytes);
  }
  void start_again() { *this = ReadWatch(digest); }

  bool digest;
  Sha256 sha256;
  ReadClues clues;
};

// What the run read, once it has ended. A line pass that read the file to its end says whether
// it read it short, and gives the report the digest and size of exactly the bytes it read; a run
// that ended before keeps those of the file as it was at the start.
void record_reading(RunRecord& record, const ConsoleHost& host, ReadWatch& read,
                    const FileState& before) {
  if (!record.counts.read_to_end) return;
  record.short_reads = short_reads(host.lines_counted().value_or(0), record.counts.lines,
                                   read.clues, before, file_state(record.run.file));
  if (read.digest) {
    record.run.file_sha256 = read.sha256.hex();
    record.run.file_size = read.clues.bytes();
  }
}

int synchronise(const ConsoleArguments& args, const Settings& settings,
                const std::filesystem::path& input_file, const ConsoleTexts& texts) {
  ConsoleRun run(settings, texts);
  ConsoleHost& host = run.host();
  const FileState before = file_state(input_file);
  RunRecord record{.run = facts_at_start(input_file, settings, !args.report.empty()),
                   .dry_run = args.dry_run};
  SyncRequest request{.company_code = args.company_code,
                      .user_code = args.user_code,
                      .input_file = input_file,
                      .codepage = settings.codepage,
                      .batch = settings.batch,
                      .dry_run = args.dry_run,
                      .counts = &record.counts,
                      .keep_session = false};
  ReadWatch read(!args.report.empty());
  request.bytes_read = [&read](std::string_view bytes) { read.add(bytes); };
  request.read_again = [&read] { read.start_again(); };
  record.run.exit_status = run.logged_in(password(settings), record.run, [&] {
    const SyncOutcome outcome = sincroniza(host, run.back_office(), request);
    record.run.outcome = outcome_name(outcome);
    if (outcome == SyncOutcome::kFailed) record.run.failure = host.last_information();
    return exit_status(outcome);
  });
  record_reading(record, host, read, before);
  run.ended(record.run);
  std::string summary = summary_text(record, local_minute(record.run.started), texts);
  summary.pop_back();  // report ends the line
  host.report(summary);
  if (args.report.empty()) return record.run.exit_status;
  try {
    write_atomically(args.report, report_text(record), texts);
  } catch (const std::exception& error) {
    host.report(error.what());
    return kExitFailure;
  }
  return record.run.exit_status;
}

// --protect-password: the password read, protected and written into the settings file in
// place of its own.
int keep_protected(PasswordScope scope, const std::filesystem::path& settings_file,
                   const ProtectPassword& protect_password, const ConsoleTexts& texts) {
  std::string password;
  try {
    password = read_password_to_protect(std::cerr, texts(Text::kPasswordPrompt));
  } catch (const ProtectionUnavailable&) {
    return usage_error(texts(Text::kProtectionUnavailable), texts);
  } catch (const std::exception& error) {
    std::cerr << kProgram << ": " << error.what() << '\n';
    return kExitFailure;
  }
  if (password.empty()) return usage_error(texts(Text::kNoPasswordGiven), texts);
  try {
    write_atomically(settings_file, protect_password(password, scope), texts,
                     Text::kSettingsNotWritten);
  } catch (const std::exception& error) {
    std::cerr << kProgram << ": " << error.what() << '\n';
    return kExitFailure;
  }
  const std::u8string name = settings_file.u8string();
  std::cerr << texts(Text::kPasswordKept,
                     {std::string(name.begin(), name.end()),
                      texts(scope == PasswordScope::kMachine ? Text::kPasswordForEveryAccount
                                                             : Text::kPasswordForThisAccount)})
            << '\n';
  return kExitConcluded;
}

// Why the CSV may not be written where --csv says, as a report may not be (report_target.h), or
// because it is the report's own file; empty when it may.
std::string csv_refusal(const ConsoleArguments& args, const std::filesystem::path& input_file,
                        const std::filesystem::path& settings_file, const ConsoleTexts& texts) {
  std::string refusal = report_refusal(args.csv, input_file, settings_file, texts);
  // Its texts name the option they refuse for.
  constexpr std::string_view kReportOption = "--report";
  if (refusal.starts_with(kReportOption)) refusal.replace(0, kReportOption.size(), "--csv");
  if (!refusal.empty() || args.report.empty()) return refusal;
  const std::u8string name = args.csv.u8string();
  const std::optional<FileIdentity> csv = identity_of_path(args.csv);
  const bool same = args.csv.lexically_normal() == args.report.lexically_normal() ||
                    (csv && csv == identity_of_path(args.report));
  return same ? texts(Text::kCsvIsReport, {std::string(name.begin(), name.end())}) : "";
}

}  // namespace

int run_console(const ConsoleTexts& texts, const std::vector<std::string>& arguments,
                const std::filesystem::path& executable_folder,
                const std::filesystem::path& settings_file,
                const std::function<Settings()>& load_settings,
                const ProtectPassword& protect_password) {
  const ParsedArguments parsed = parse_arguments(arguments, texts);
  switch (parsed.action) {
    case ParsedArguments::Action::kHelp:
      std::cout << parsed.text;
      return kExitConcluded;
    case ParsedArguments::Action::kVersion:
      std::cout << kProgram << ' ' << TARVELO_VERSION << '\n';
      return kExitConcluded;
    case ParsedArguments::Action::kProtectPassword:
      return keep_protected(parsed.arguments.protection, settings_file, protect_password, texts);
    case ParsedArguments::Action::kUsageError:
      return usage_error(parsed.text, texts);
    case ParsedArguments::Action::kRun:
      break;
  }
  const ConsoleArguments& args = parsed.arguments;
  const std::filesystem::path input_file =
      args.file.empty() ? executable_folder / "MFD.txt" : args.file;
  // Refused before the run, so that a report it could not write leaves the tables untouched.
  if (!args.report.empty()) {
    if (std::string refusal = report_refusal(args.report, input_file, settings_file, texts);
        !refusal.empty()) {
      return usage_error(refusal, texts);
    }
  }
  if (!args.csv.empty()) {
    if (std::string refusal = csv_refusal(args, input_file, settings_file, texts);
        !refusal.empty()) {
      return usage_error(refusal, texts);
    }
  }
  const Settings settings = args.override(load_settings());
  if (args.reconcile) {
    return reconcile_console(args, settings, password(settings), input_file, texts);
  }
  return synchronise(args, settings, input_file, texts);
}

}  // namespace tarvelo
