#include "app/executable_folder.h"

#include <windows.h>

#include <string>
#include <system_error>

namespace tarvelo {

// The module's own path, the buffer grown for long paths.
std::filesystem::path executable_path(const char* started_as) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (size == 0) break;
    if (size < path.size()) return std::filesystem::path(path.substr(0, size));
    path.resize(path.size() * 2);
  }
  std::error_code error;
  return std::filesystem::absolute(started_as, error);
}

}  // namespace tarvelo
