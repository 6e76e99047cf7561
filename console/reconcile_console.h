// tarvelo-sync --reconcile: compares the file with the tables (sync/reconcile.h) and tells the
// differences, a line each on standard output, the summary on standard error, the report and the
// CSV when asked for. Returns the exit status: 0 when they agree, kExitDifferences when it found
// any, as console.h says otherwise.
#pragma once

#include <filesystem>
#include <string>

#include "console/arguments.h"
#include "console/texts.h"
#include "sync/settings.h"

namespace tarvelo {

inline constexpr int kExitDifferences = 3;

// `password` is the one the run would log in with.
int reconcile_console(const ConsoleArguments& args, const Settings& settings,
                      const std::string& password, const std::filesystem::path& input_file,
                      const ConsoleTexts& texts);

}  // namespace tarvelo
