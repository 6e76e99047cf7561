/*
 * Answers through std::filesystem and never reports a file as shared, so its password is not
 * ignored.
 */
#include "app/file_access.h"

#include <cerrno>
#include <system_error>

namespace tarvelo {

FileAccess file_access(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code failure;
  const fs::file_status status = fs::status(path, failure);
  // Tested before failure, which may be set for a missing file too.
  if (status.type() == fs::file_type::not_found) {
    return {ENOENT, fs::is_symlink(fs::symlink_status(path, failure)), false, false};
  }
  if (failure) return {EACCES, false, false, false};
  return {0, false, fs::is_regular_file(status), false};
}

}  // namespace tarvelo
