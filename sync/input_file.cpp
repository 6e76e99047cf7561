#include "sync/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "sync/file_error.h"
#include "sync/line_reader.h"

namespace tarvelo {

namespace {

std::filesystem::path full_path(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(path, error);
  return error ? path : full;
}

std::string system_text(int error_number) { return std::generic_category().message(error_number); }

}  // namespace

std::string cannot_open_message(const std::filesystem::path& path, int error_number) {
  return "Cannot open file \"" + full_path(path).string() + "\". " + system_text(error_number);
}

InputFile::InputFile(const std::filesystem::path& path) : path_(full_path(path)) {
  // Opened without waiting: a FIFO would otherwise block here until a writer came.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw FileError(cannot_open_message(path_, errno));
  // Only a regular file (after links) is an input file: a directory reads nothing, a FIFO waits
  // for a writer, a device such as /dev/zero never ends.
  struct stat status;
  std::string refusal;
  if (::fstat(fd, &status) != 0) {
    refusal = cannot_open_message(path_, errno);
  } else if (S_ISDIR(status.st_mode)) {
    refusal = cannot_open_message(path_, EISDIR);
  } else if (!S_ISREG(status.st_mode)) {
    refusal = "Cannot open file \"" + path_.string() + "\". It is not a regular file";
  } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    refusal = cannot_open_message(path_, errno);
  }
  if (!refusal.empty()) {
    ::close(fd);
    throw FileError(refusal);
  }
  fd_ = fd;
}

InputFile::~InputFile() { ::close(fd_); }

std::size_t InputFile::read(char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd_, data + done, size - done);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      throw FileError("Cannot read file \"" + path_.string() + "\". " + system_text(errno));
    }
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace tarvelo
