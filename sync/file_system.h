// The system's calls for reading the input file: by the path's bytes on Linux (sync/unix/), by
// its wide form on Windows (sync/windows/), so that any name the system allows opens. Failures
// are the system's own error codes (errno on Linux, GetLastError's on Windows), which system_text
// words.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace tarvelo {

// What open_for_reading returns for a path that is neither a regular file nor a folder.
inline constexpr int kNotRegularFile = -1'000'000;

// Opens `path` for reading only when it is a regular file (after links), without waiting for a
// writer. Returns the descriptor, minus the error code of the failure (one that says "folder"
// for a folder), or kNotRegularFile for a FIFO, a device and the like.
int open_for_reading(const std::filesystem::path& path);

// Reads up to `size` bytes into `data`. Returns how many, 0 at the end of the file, or minus
// the error code of the failure; a signal does not fail it.
long long read_some(int file, char* data, std::size_t size);

void close_file(int file);

// The system's own description of one of its error codes, as UTF-8 and in the system's language
// on Windows (FormatMessageW), as strerror gives it on Linux.
std::string system_text(int error_code);

}  // namespace tarvelo
