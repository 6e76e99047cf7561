// tarvelo-sync as a function: parses the command line, connects, runs the synchronisation and
// turns how it ended into the exit status. Writes to standard output and standard error.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/arguments.h"
#include "console/texts.h"
#include "sync/settings.h"

namespace tarvelo {

inline constexpr int kExitConcluded = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;  // also a missing company

// What --protect-password asks of the program: the bytes settings_file is to hold, with
// password protected by the system for scope. Throws std::runtime_error saying why it cannot.
using ProtectPassword = std::function<std::string(const std::string& password, PasswordScope)>;

// load_settings is called only for a run, not for --help or --version or a usage error;
// settings_file is the file it reads, which a report never replaces, and which
// --protect-password writes with protect_password's bytes.
// arguments[0] is the program's name as it was started. Its own texts are those of texts.
int run_console(const ConsoleTexts& texts, const std::vector<std::string>& arguments,
                const std::filesystem::path& executable_folder,
                const std::filesystem::path& settings_file,
                const std::function<Settings()>& load_settings,
                const ProtectPassword& protect_password);

}  // namespace tarvelo
