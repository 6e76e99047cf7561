// tarvelo-sync: the synchronisation run for scripts and schedules, with the settings file
// beside the program.
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "app/settings_file.h"
#include "console/console.h"

namespace {

// The folder of the running executable, as the system knows it; when it does not, that of the
// name the program was started by.
std::filesystem::path executable_folder(const char* started_as) {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) return executable.parent_path();
  return std::filesystem::absolute(started_as, error).parent_path();
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::filesystem::path folder = executable_folder(argv[0]);
  const std::vector<std::string> arguments(argv, argv + argc);
  return tarvelo::run_console(arguments, folder,
                              [&folder] { return tarvelo::load_settings(folder, std::cerr); });
}
