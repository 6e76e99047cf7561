/*
 * Builds one message from a step and a code, and wraps it in the exception type that tells a
 * failed connect from a lost link.
 */
#include "backoffice/socket_error.h"

#include <cstdio>

namespace tarvelo {
namespace {

const char* step_name(SocketStep step) {
  switch (step) {
    case SocketStep::kConnect:
      return "connect";
    case SocketStep::kRead:
      return "read";
    case SocketStep::kWrite:
      return "write";
  }
  return "";
}

}  // namespace

std::string socket_error_message(SocketStep step, int windows_code) {
  // The longest text, with an 11-character code and 8 hex digits, takes 71 bytes with its NUL.
  char text[96];
  std::snprintf(text, sizeof text, "Socket error on %s. WSAGetLastError return %d($%X)",
                step_name(step), windows_code, static_cast<unsigned>(windows_code));
  return text;
}

// Returned, not thrown: the throw is the caller's.
DatabaseError socket_error(SocketStep step, int windows_code) {
  return DatabaseError(socket_error_message(step, windows_code));
}

LinkLost link_lost(SocketStep step, int windows_code) {
  return LinkLost(socket_error_message(step, windows_code));
}

}  // namespace tarvelo
