// The command line of tarvelo-sync:
//   tarvelo-sync --empresa CODE [--usuario CODE] [--server HOST] [--port PORT] [--batch N]
//                [--report FILE] [--dry-run | --reconcile [--csv FILE]] [FILE]
// plus --help and --version, and --protect-password SCOPE, which keeps a password typed on the
// console in the settings file, protected by the system. The password never comes from the
// command line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/texts.h"
#include "sync/settings.h"

namespace tarvelo {

// Who may read a protected password: this account, or every account of this machine.
enum class PasswordScope { kUser, kMachine };

struct ConsoleArguments {
  std::string company_code;
  std::string user_code;
  std::optional<std::string> server;  // none given: the settings file's
  std::optional<int> port;
  std::optional<std::int64_t> batch;  // none given: the settings file's
  std::filesystem::path file;         // empty: MFD.txt beside the program
  std::filesystem::path report;       // empty: none written
  bool dry_run = false;
  bool reconcile = false;     // compare the file with the tables, writing nothing
  std::filesystem::path csv;  // with reconcile: the differences as CSV; empty: none
  PasswordScope protection = PasswordScope::kUser;  // of --protect-password

  // The settings with the server, port and batch size of the command line in place of their own.
  Settings override(Settings settings) const;
};

struct ParsedArguments {
  enum class Action { kRun, kHelp, kVersion, kProtectPassword, kUsageError };
  Action action = Action::kRun;
  ConsoleArguments arguments;
  std::string text;  // the help text, or what is wrong with the command line
};

// arguments[0] is the program's name as it was started, the rest the arguments as given. The help
// and what is wrong are in the language of texts; CLI11's own words, for what it alone refuses,
// are English.
ParsedArguments parse_arguments(const std::vector<std::string>& arguments,
                                const ConsoleTexts& texts);

}  // namespace tarvelo
