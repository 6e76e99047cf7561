// What the settings file's reader asks the system about the file before reading it: whether it
// is there, what kind of file it is, and whether others than its owner may read it. By the
// file's mode on Linux (app/unix/); on Windows (app/windows/) a file's access is that of its
// folder, the program's own, and is not asked about.
#pragma once

#include <filesystem>

namespace tarvelo {

struct FileAccess {
  int error = 0;               // the errno of a failed look-up: ENOENT when there is no file
  bool dangling_link = false;  // with ENOENT: the name is a link to nothing
  bool regular = false;        // a regular file (after links), not a FIFO, device or folder
  bool shared = false;         // its group or others may access it
};

FileAccess file_access(const std::filesystem::path& path);

}  // namespace tarvelo
