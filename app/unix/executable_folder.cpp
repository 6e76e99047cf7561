#include "app/executable_folder.h"

#include <system_error>

namespace tarvelo {

std::filesystem::path executable_folder(const char* started_as) {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) return executable.parent_path();
  return std::filesystem::absolute(started_as, error).parent_path();
}

}  // namespace tarvelo
