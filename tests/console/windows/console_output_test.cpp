// Standard output that reaches no console is fully buffered, the null device too, which the C
// runtime would leave unbuffered as it leaves a console: each piece of a log line written to
// `> NUL` would be a system call of its own.
#include "console/console_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace tarvelo::testing {
namespace {

// The bytes standard output holds in its buffer, not yet written.
std::ptrdiff_t held_by_standard_output() {
  return stdout->_base == nullptr ? 0 : stdout->_ptr - stdout->_base;
}

TEST(ConsoleOutput, StandardOutputToTheNullDeviceIsHeldUntilFlushed) {
  const std::string line = "serie: ECF-IF 000123 coo: 000101\n";
  std::fflush(stdout);
  const int own = ::_dup(1);
  ASSERT_GE(own, 0);
  ASSERT_NE(std::freopen("NUL", "w", stdout), nullptr);
  std::ptrdiff_t held = 0, after_flush = 0;
  {
    const ConsoleOutput output;
    std::cout << line << line;
    held = held_by_standard_output();
    std::cout.flush();
    after_flush = held_by_standard_output();
  }
  // The test's own standard output back, buffered as the program's now is.
  std::fflush(stdout);
  ::_dup2(own, 1);
  ::_close(own);
  EXPECT_EQ(held, static_cast<std::ptrdiff_t>(2 * line.size()));
  EXPECT_EQ(after_flush, 0);
}

}  // namespace
}  // namespace tarvelo::testing
