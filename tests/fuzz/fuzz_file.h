// A scratch file of the fuzzing process that each input is written to, so that the readers
// can open it by name. Removed when the process ends normally.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tarvelo::fuzzing {

class FuzzFile {
 public:
  FuzzFile()
      : path_(std::filesystem::temp_directory_path() /
              ("tarvelo-fuzz-" + std::to_string(getpid()) + ".txt")) {}
  ~FuzzFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }

  const std::filesystem::path& write(const std::uint8_t* data, std::size_t size) const {
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    if (std::fclose(file) != 0) std::abort();
    return path_;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace tarvelo::fuzzing
