/*
 * Asks Linux's /proc/self/exe for the running program, with the starting name as the fallback.
 */
#include "app/executable_folder.h"

#include <system_error>

namespace tarvelo {

std::filesystem::path executable_path(const char* started_as) {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) return executable;
  // The error_code overload does not throw; a failure gives an empty path.
  return std::filesystem::absolute(started_as, error);
}

}  // namespace tarvelo
