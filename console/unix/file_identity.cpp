/*
 * Asks the system's stat calls about names and open descriptors, with identity() shared by both
 * lookups so that a path and a descriptor reaching one file compare equal.
 */
#include "console/file_identity.h"

#include <sys/stat.h>

namespace tarvelo {
namespace {

FileIdentity identity(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

std::filesystem::file_status status_of_name(const std::filesystem::path& path,
                                            std::error_code& error) {
  return std::filesystem::symlink_status(path, error);
}

std::optional<FileIdentity> identity_of_path(const std::filesystem::path& path) {
  struct stat status;
  // stat() follows links, unlike symlink_status() above, so a link and its target give one
  // identity.
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return identity(status);
}

std::optional<FileIdentity> identity_of_descriptor(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0) return std::nullopt;
  return identity(status);
}

}  // namespace tarvelo
