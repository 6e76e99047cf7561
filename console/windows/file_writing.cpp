/*
 * Writes bytes to a file it must create itself, and moves one file over another; failures come
 * back as Windows error codes.
 */
#include "console/file_writing.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <type_traits>

namespace tarvelo {
namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

}  // namespace

FileWriteFailure write_new_file(const std::filesystem::path& path, std::string_view bytes) {
  // Share mode 0 keeps others from opening the file until it is closed.
  const HANDLE created = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
  if (created == INVALID_HANDLE_VALUE) {
    return {FileWriteFailure::Step::kCreating, static_cast<int>(GetLastError())};
  }
  OwnedHandle file(created);
  while (!bytes.empty()) {
    // WriteFile counts in a DWORD, so at most 1 GiB goes at once: 2.5 GiB takes at least three
    // calls.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data(), chunk, &written, nullptr)) {
      return {FileWriteFailure::Step::kWriting, static_cast<int>(GetLastError())};
    }
    bytes.remove_prefix(written);
  }
  // Closed by hand because the destructor would drop a failure; released first so that it does not
  // close the handle again.
  if (!CloseHandle(file.release())) {
    return {FileWriteFailure::Step::kWriting, static_cast<int>(GetLastError())};
  }
  return {};
}

int replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)
             ? 0
             : static_cast<int>(GetLastError());
}

}  // namespace tarvelo
