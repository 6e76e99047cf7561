// The Windows Sockets codes of the messages, as Linux reports the same conditions.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "backoffice/sockets.h"
#include "backoffice/unix/errno_codes.h"

namespace tarvelo {
namespace {

// The translation cannot be turned round, since ECONNRESET and EPIPE both give 10054. A code
// without a counterpart, here EIO, comes back unchanged.
TEST(WindowsSocketCode, TranslatesTheConditionsOperatorsKnow) {
  const struct {
    int posix;
    int windows;
  } cases[] = {
      {ECONNREFUSED, 10061}, {ETIMEDOUT, 10060}, {EHOSTUNREACH, 10065}, {ENETUNREACH, 10051},
      {ECONNRESET, 10054},   {EPIPE, 10054},     {ECONNABORTED, 10053}, {EIO, EIO},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windows_socket_code(c.posix), c.windows) << c.posix;
  }
}

// The system's text is found in the middle of a message, with libpq's words before it and a hint
// after it. The message is built with strerror because the wording belongs to the C library; a
// message that names no such text gives 0.
TEST(ErrnoNamedIn, FindsTheSystemTextLibpqWrote) {
  const std::string refused =
      std::string("connection to server at \"127.0.0.1\", port 1 failed: ") +
      std::strerror(ECONNREFUSED) + "\n\tIs the server running?\n";
  EXPECT_EQ(errno_named_in(refused), ECONNREFUSED);
  EXPECT_EQ(errno_named_in("server closed the connection unexpectedly\n"), 0);
}

// Both steps in one: the text of ECONNRESET is found and becomes 10054, while 0, for no errno
// named, stays 0.
TEST(SocketErrorNamedIn, IsTheWindowsCodeOfTheErrnoLibpqNamed) {
  const std::string reset =
      std::string("could not receive data from server: ") + std::strerror(ECONNRESET) + "\n";
  EXPECT_EQ(socket_error_named_in(reset), 10054);
  EXPECT_EQ(socket_error_named_in("server closed the connection unexpectedly\n"), 0);
}

}  // namespace
}  // namespace tarvelo
