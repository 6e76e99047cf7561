#include "console/file_identity.h"

#include <io.h>
#include <windows.h>

#include <memory>
#include <string_view>
#include <type_traits>

namespace tarvelo {
namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

// No access asked for and every sharing allowed: only what the system knows of the file is read,
// even of a file another program holds open. The flag lets a folder be opened too.
OwnedHandle open_to_look_at(const std::filesystem::path& path) {
  const HANDLE opened =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  return OwnedHandle(opened == INVALID_HANDLE_VALUE ? nullptr : opened);
}

std::optional<FileIdentity> identity(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle, &information)) return std::nullopt;
  return FileIdentity{
      information.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

}  // namespace

std::filesystem::file_status status_of_name(const std::filesystem::path& path,
                                            std::error_code& error) {
  namespace fs = std::filesystem;
  fs::file_status status = fs::symlink_status(path, error);
  // The C runtime's look-up below std::filesystem knows neither links nor devices here.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    error.clear();
    return fs::file_status(fs::file_type::symlink);
  }
  if (status.type() != fs::file_type::not_found && status.type() != fs::file_type::regular) {
    return status;
  }
  if (const OwnedHandle handle = open_to_look_at(path)) {
    switch (GetFileType(handle.get())) {
      case FILE_TYPE_CHAR:
        error.clear();
        return fs::file_status(fs::file_type::character);
      case FILE_TYPE_PIPE:
        error.clear();
        return fs::file_status(fs::file_type::fifo);
    }
  }
  // A device that cannot be opened without asking for access (CON) still has its name kept by
  // the system, which gives it as \\.\NAME.
  wchar_t full[MAX_PATH];
  const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
  if (length > 0 && length < MAX_PATH && std::wstring_view(full, length).starts_with(L"\\\\.\\")) {
    error.clear();
    return fs::file_status(fs::file_type::character);
  }
  return status;
}

std::optional<FileIdentity> identity_of_path(const std::filesystem::path& path) {
  const OwnedHandle handle = open_to_look_at(path);
  if (!handle) return std::nullopt;
  return identity(handle.get());
}

std::optional<FileIdentity> identity_of_descriptor(int fd) {
  // The C runtime's handle, which it keeps: not ours to close. -2 is a stream the program was
  // started without.
  const intptr_t value = _get_osfhandle(fd);
  if (value == -1 || value == -2) return std::nullopt;
  return identity(reinterpret_cast<HANDLE>(value));
}

}  // namespace tarvelo
