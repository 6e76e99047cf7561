// The Windows Sockets codes that libpq writes into its messages on Windows.
#include <gtest/gtest.h>

#include <string>

#include "backoffice/sockets.h"

namespace tarvelo {
namespace {

// Both wordings in the table give the decimal number after the slash: 0x00002745/10053 yields
// 10053, whether the pair stands in parentheses or after "unrecognized socket error:". A hex and
// decimal pair alone is not enough, since 0x00000001/1 yields 0, as do text without a pair and
// empty text.
TEST(SocketErrorNamedIn, IsTheCodeLibpqWroteAfterTheSystemText) {
  const struct {
    std::string libpq_text;
    int code;
  } cases[] = {
      {"connection to server at \"127.0.0.1\", port 1 failed: Connection refused "
       "(0x0000274D/10061)\n\tIs the server running on that host and accepting TCP/IP "
       "connections?\n",
       10061},
      {"could not receive data from server: Software caused connection abort "
       "(0x00002745/10053)\n",
       10053},
      {"could not send data to server: unrecognized socket error: 0x00002746/10054\n", 10054},
      {"server closed the connection unexpectedly\n", 0},
      {"value 0x00000001/1 is no socket error\n", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(socket_error_named_in(c.libpq_text), c.code) << c.libpq_text;
  }
}

}  // namespace
}  // namespace tarvelo
