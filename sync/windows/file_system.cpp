#include "sync/file_system.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <memory>

namespace tarvelo {
namespace {

// ERROR_DIRECTORY_NOT_SUPPORTED, which mingw-w64's headers lack. A folder is found before the
// system is asked to open it, which would only say that access is denied; Windows before 8 has no
// words for this code, so the program gives Linux's own.
constexpr int kFolder = 336;

HANDLE handle_of(int file) { return reinterpret_cast<HANDLE>(::_get_osfhandle(file)); }

struct LocalFreer {
  void operator()(wchar_t* text) const { LocalFree(text); }
};

std::string utf8_of(const wchar_t* wide, int size) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, size, text.data(), length, nullptr, nullptr);
  return text;
}

}  // namespace

int open_for_reading(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (std::filesystem::is_directory(status)) return -kFolder;
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    return kNotRegularFile;
  }
  // Not inherited by other processes, as the handles of the connection are not; sharing as the C
  // runtime's open does, so that the printer's program may go on writing the file.
  const HANDLE handle =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return -static_cast<int>(GetLastError());
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return kNotRegularFile;
  }
  // The C runtime's descriptor owns the handle from here: close_file closes both.
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), 0);
  if (fd < 0) {
    CloseHandle(handle);
    return -ERROR_TOO_MANY_OPEN_FILES;
  }
  return fd;
}

long long read_some(int file, char* data, std::size_t size) {
  const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  DWORD got = 0;
  if (!ReadFile(handle_of(file), data, chunk, &got, nullptr)) {
    return -static_cast<long long>(GetLastError());
  }
  return got;
}

void close_file(int file) { ::_close(file); }

std::string system_text(int error_code) {
  if (error_code == kFolder) return "Is a directory";
  wchar_t* buffer = nullptr;
  // The language of the user's Windows, else the system's, else English.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error_code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  const std::unique_ptr<wchar_t, LocalFreer> owned(buffer);
  if (length == 0) return "Error " + std::to_string(error_code);
  std::string text = utf8_of(buffer, static_cast<int>(length));
  // The system ends its texts with a line break.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace tarvelo
