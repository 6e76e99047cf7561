/*
 * Opens a file by its absolute path and fills a caller's buffer from it, turning negative results
 * of the file calls into FileErrors with the system's text.
 */
#include "sync/input_file.h"

#include "sync/file_error.h"
#include "sync/file_system.h"
#include "sync/line_reader.h"

namespace tarvelo {

namespace {

std::filesystem::path full_path(const std::filesystem::path& path) {
  // An error here is no failure: the path as given then serves.
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(path, error);
  return error ? path : full;
}

// The path as UTF-8, as every text of the program is.
std::string path_text(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

}  // namespace

std::string cannot_open_message(const std::filesystem::path& path, int error_number) {
  return "Cannot open file \"" + path_text(full_path(path)) + "\". " + system_text(error_number);
}

InputFile::InputFile(const std::filesystem::path& path) : path_(full_path(path)) {
  const int fd = open_for_reading(path_);
  if (fd == kNotRegularFile) {
    throw FileError("Cannot open file \"" + path_text(path_) + "\". It is not a regular file");
  }
  if (fd < 0) throw FileError(cannot_open_message(path_, -fd));
  // Set only after both checks: a constructor that throws runs no destructor, so close_file gets
  // only what was opened.
  fd_ = fd;
}

InputFile::~InputFile() { close_file(fd_); }

std::size_t InputFile::read(char* data, std::size_t size) {
  std::size_t done = 0;
  // read_some may give less than asked, so it is repeated until the buffer is full or it returns
  // 0; LineReader takes a short count as the file's end.
  while (done < size) {
    const long long got = read_some(fd_, data + done, size - done);
    if (got == 0) break;
    if (got < 0) {
      throw FileError("Cannot read file \"" + path_text(path_) + "\". " +
                      system_text(static_cast<int>(-got)));
    }
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace tarvelo
