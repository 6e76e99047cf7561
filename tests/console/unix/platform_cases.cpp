/*
 * Opens four descriptors that are no terminals for the terminal test, closes them for it, and
 * gives the system's words for a missing folder.
 */
#include "tests/console/platform_cases.h"

#include <fcntl.h>
#include <unistd.h>

namespace tarvelo::testing {

std::vector<NotTerminal> not_terminals(const std::string& file) {
  int ends[2] = {-1, -1};
  // An empty list fails the size check in the test.
  if (::pipe(ends) != 0) return {};
  return {
      {"file", ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)},
      {"pipe's reading end", ends[0]},
      {"pipe's writing end", ends[1]},
      {"/dev/null", ::open("/dev/null", O_WRONLY | O_CLOEXEC)},
  };
}

void close_descriptor(int fd) { ::close(fd); }

std::string missing_folder_words() { return "No such file or directory"; }

}  // namespace tarvelo::testing
