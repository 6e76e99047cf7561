// Socket failures in the form the operators know from the Windows Sockets layer:
// "Socket error on connect. WSAGetLastError return 10061($274D)".
#pragma once

#include <string>

#include "backoffice/database_error.h"

namespace tarvelo {

enum class SocketStep { kConnect, kRead, kWrite };

// Windows Sockets codes for the conditions the messages name.
inline constexpr int kWsaTimedOut = 10060;
inline constexpr int kWsaConnectionReset = 10054;
inline constexpr int kWsaHostNotFound = 11001;

std::string socket_error_message(SocketStep step, int windows_code);
// A server that cannot be reached.
DatabaseError socket_error(SocketStep step, int windows_code);
// A session's link that broke or an answer that did not come in time.
LinkLost link_lost(SocketStep step, int windows_code);

}  // namespace tarvelo
