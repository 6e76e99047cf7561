// What the console's tests expect of the platform: the streams that are no terminal, the
// system's words for a failure. One file per platform (tests/console/unix/,
// tests/console/windows/).
#pragma once

#include <string>
#include <vector>

namespace tarvelo::testing {

// A descriptor open on something that is no terminal, closed by the test.
struct NotTerminal {
  std::string name;
  int fd;
};

// A file, both ends of a pipe and the null device.
std::vector<NotTerminal> not_terminals(const std::string& file);

void close_descriptor(int fd);

// The system's words for a path whose folder is not there.
std::string missing_folder_words();

}  // namespace tarvelo::testing
