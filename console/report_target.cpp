#include "console/report_target.h"

#include <optional>
#include <system_error>

#include "console/file_identity.h"
#include "console/terminal.h"

namespace tarvelo {

std::string report_refusal(const std::filesystem::path& report,
                           const std::filesystem::path& input_file,
                           const std::filesystem::path& settings_file, const ConsoleTexts& texts) {
  namespace fs = std::filesystem;
  const std::string name = report.string();
  const auto refusal = [&](Text why) { return texts(why, {name}); };
  std::error_code error;
  // The name itself, not what a link leads to: a rename replaces the link.
  const fs::file_status status = status_of_name(report, error);
  switch (status.type()) {
    case fs::file_type::not_found:
      return {};
    case fs::file_type::regular:
      break;
    case fs::file_type::symlink:
      return refusal(Text::kReportIsLink);
    case fs::file_type::directory:
      return refusal(Text::kReportIsFolder);
    case fs::file_type::character:
    case fs::file_type::block:
      return refusal(Text::kReportIsDevice);
    case fs::file_type::fifo:
      return refusal(Text::kReportIsFifo);
    case fs::file_type::none:
      return texts(Text::kReportCannotBeLookedAt, {name, error.message()});
    default:
      return refusal(Text::kReportNotRegular);
  }
  const std::optional<FileIdentity> identity = identity_of_path(report);
  if (!identity) return refusal(Text::kReportNotLookedAt);
  const struct {
    std::optional<FileIdentity> identity;
    Text what;
  } kept[] = {
      {identity_of_path(input_file), Text::kReportIsInput},
      {identity_of_path(settings_file), Text::kReportIsSettings},
      {identity_of_descriptor(kStandardOutput), Text::kReportIsStandardOutput},
      {identity_of_descriptor(kStandardError), Text::kReportIsStandardError},
  };
  for (const auto& file : kept) {
    if (file.identity == identity) return refusal(file.what);
  }
  // A rename heeds the folder's permissions, not the file's: one its owner may not write is
  // meant to stay.
  if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) {
    return refusal(Text::kReportReadOnly);
  }
  return {};
}

}  // namespace tarvelo
