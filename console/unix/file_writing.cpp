/*
 * Writes bytes to a file it must create itself, and renames one file over another; failures come
 * back as errno values.
 */
#include "console/file_writing.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace tarvelo {

FileWriteFailure write_new_file(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return {FileWriteFailure::Step::kCreating, errno};
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    // Interrupted before any byte went out, so the same bytes are tried again.
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      // Saved first, because close may overwrite errno.
      const int error = errno;
      ::close(fd);
      return {FileWriteFailure::Step::kWriting, error};
    }
    // write may take fewer bytes than asked; the rest goes next round.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  // A full disk may only say so when the file is closed (NFS).
  if (::close(fd) != 0) return {FileWriteFailure::Step::kWriting, errno};
  return {};
}

int replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace tarvelo
