/*
 * Uses stat, which follows links, so the answers are about the target.
 */
#include "app/file_access.h"

#include <sys/stat.h>

#include <cerrno>

namespace tarvelo {

FileAccess file_access(const std::filesystem::path& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) {
    // Saved first, because lstat may overwrite errno.
    const int error = errno;
    struct stat link;
    return {error, error == ENOENT && ::lstat(path.c_str(), &link) == 0, false, false};
  }
  // Mode 0640 counts as shared, 0600 does not.
  return {0, false, S_ISREG(status.st_mode), (status.st_mode & (S_IRWXG | S_IRWXO)) != 0};
}

}  // namespace tarvelo
