// Where --report may write. The report is renamed onto its name at the end of the run, and a
// rename replaces whatever the name holds; so the name must be missing or a regular file that its
// owner may write, and none of the files the run reads (the input file, the settings file) nor
// the file behind standard output or standard error. Those are told by their identity
// (console/file_identity.h), not by their names, so that a hard link or another spelling of the
// path does not slip through.
#pragma once

#include <filesystem>
#include <string>

#include "console/texts.h"

namespace tarvelo {

// Why the report may not be written to `report`, naming it, in the language of texts; empty when
// it may. REQUIRES: report is not empty.
std::string report_refusal(const std::filesystem::path& report,
                           const std::filesystem::path& input_file,
                           const std::filesystem::path& settings_file, const ConsoleTexts& texts);

}  // namespace tarvelo
