/*
 * Decides whether a report may take a name, answering with the reason against it or with an empty
 * string. The checks go from the outside in: what kind of thing the name is, whether its file is
 * one the run already uses, then the owner's write permission. The first reason found is the one
 * returned.
 */
#include "console/report_target.h"

#include <optional>
#include <system_error>

#include "console/file_identity.h"
#include "console/terminal.h"

namespace tarvelo {

std::string report_refusal(const std::filesystem::path& report,
                           const std::filesystem::path& input_file,
                           const std::filesystem::path& settings_file) {
  namespace fs = std::filesystem;
  const std::string name = "--report \"" + report.string() + "\"";
  std::error_code error;
  // The name itself, not what a link leads to: a rename replaces the link.
  const fs::file_status status = status_of_name(report, error);
  switch (status.type()) {
    // A missing name has nothing to lose and no identity to compare, so the later checks are
    // skipped.
    case fs::file_type::not_found:
      return {};
    case fs::file_type::regular:
      break;
    case fs::file_type::symlink:
      return name + " is a symbolic link";
    case fs::file_type::directory:
      return name + " is a folder";
    case fs::file_type::character:
    case fs::file_type::block:
      return name + " is a device";
    case fs::file_type::fifo:
      return name + " is a FIFO";
    case fs::file_type::none:
      return name + " cannot be looked at (" + error.message() + ")";
    default:
      return name + " is not a regular file";
  }
  const std::optional<FileIdentity> identity = identity_of_path(report);
  // Two empty optionals compare equal: without this return, a report with no identity would match
  // a kept file that has none either, such as an absent settings file.
  if (!identity) return name + " cannot be looked at";
  const struct {
    std::optional<FileIdentity> identity;
    const char* what;
  } kept[] = {
      {identity_of_path(input_file), "is the input file"},
      {identity_of_path(settings_file), "is the settings file"},
      {identity_of_descriptor(kStandardOutput), "is the file standard output goes to"},
      {identity_of_descriptor(kStandardError), "is the file standard error goes to"},
  };
  for (const auto& file : kept) {
    if (file.identity == identity) return name + " " + file.what;
  }
  // A rename heeds the folder's permissions, not the file's: one its owner may not write is
  // meant to stay.
  if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) {
    return name + " is read-only";
  }
  return {};
}

}  // namespace tarvelo
