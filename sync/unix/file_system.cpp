#include "sync/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tarvelo {
namespace {

// 0 when the descriptor is a regular file made blocking again, otherwise why it is refused.
int refusal(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0) return -errno;
  if (S_ISDIR(status.st_mode)) return -EISDIR;
  // A FIFO waits for a writer, a device such as /dev/zero never ends.
  if (!S_ISREG(status.st_mode)) return kNotRegularFile;
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) return -errno;
  return 0;
}

}  // namespace

int open_for_reading(const std::filesystem::path& path) {
  // Opened without waiting: a FIFO would otherwise block here until a writer came.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -errno;
  const int refused = refusal(fd);
  if (refused == 0) return fd;
  ::close(fd);
  return refused;
}

long long read_some(int file, char* data, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(file, data, size);
    if (got >= 0) return got;
    if (errno != EINTR) return -errno;
  }
}

void close_file(int file) { ::close(file); }

std::string system_text(int error_code) { return std::generic_category().message(error_code); }

}  // namespace tarvelo
