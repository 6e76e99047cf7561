#include "sync/file_system.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace tarvelo {

int open_for_reading(const std::filesystem::path& path) {
  // Windows refuses to open a folder as a file: it reads as EACCES, a folder is EISDIR here.
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (std::filesystem::is_directory(status)) return -EISDIR;
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    return kNotRegularFile;
  }
  const int fd = ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  return fd < 0 ? -errno : fd;
}

long long read_some(int file, char* data, std::size_t size) {
  const auto chunk = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
  const int got = ::_read(file, data, chunk);
  return got < 0 ? -errno : got;
}

void close_file(int file) { ::_close(file); }

}  // namespace tarvelo
