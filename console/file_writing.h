// The system's calls for writing the report: by the path's bytes on Linux (console/unix/), by its
// wide form on Windows (console/windows/). Failures are the system's own error codes (errno,
// GetLastError's), which system_text (sync/file_system.h) words in the system's language.
#pragma once

#include <filesystem>
#include <string_view>

namespace tarvelo {

// Where writing a new file stopped, and the system's code for why.
struct FileWriteFailure {
  enum class Step { kNone, kCreating, kWriting } step = Step::kNone;
  int error_code = 0;
};

// Creates `path`, which must not exist yet, and writes `bytes` into it. A file that could not
// be written whole is left for the caller to remove.
FileWriteFailure write_new_file(const std::filesystem::path& path, std::string_view bytes);

// Renames `from` onto `to`, replacing the file `to` is. Returns 0, or the system's code for why
// it could not.
int replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace tarvelo
