// The input file opened for reading only, owned until destroyed; what both readers of the file
// stand on. Every failure is a FileError whose message names the file by its full path.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace tarvelo {

class InputFile {
 public:
  // Throws FileError when the file cannot be opened or is no regular file (after links).
  explicit InputFile(const std::filesystem::path& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Reads up to size bytes into data and returns how many; fewer than size only at the end of
  // the file, 0 there. Throws FileError when reading fails.
  std::size_t read(char* data, std::size_t size);

 private:
  std::filesystem::path path_;  // full path, for messages
  int fd_ = -1;
};

// The message of a file that cannot be opened: Cannot open file "<full path>". <system's text>
std::string cannot_open_message(const std::filesystem::path& path, int error_number);

}  // namespace tarvelo
