// The system's sockets, as far as the connection needs them beside libpq: waiting with a bound,
// the error of a TCP connect, the error libpq describes, the addresses of a host name. One
// implementation per platform (backoffice/unix/, backoffice/windows/). Every error code here is
// a Windows Sockets code, the number the operators know from the messages, on every platform.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo {

enum class Direction { kRead, kWrite, kEither };

enum class Waited { kReady, kTimedOut, kInterrupted };

// Waits until `socket` is ready in `direction` or reports an error or hang-up (kReady), until
// `timeout` passed (kTimedOut; without one it waits as long as the system lets it), or until
// `interrupt`, when not -1, became readable (kInterrupted). Only Linux gives an interrupt (a
// signalfd); on Windows it is -1.
Waited wait_for_socket(int socket, Direction direction,
                       std::optional<std::chrono::milliseconds> timeout, int interrupt = -1);

// The error a non-blocking connect left on `socket`: 0 when the connection was made.
int pending_socket_error(int socket);

// The socket error that libpq described in `libpq_message`; 0 when it names none.
int socket_error_named_in(const std::string& libpq_message);

// The IPv4 addresses of `host` (a name or a dotted address), dotted, in the resolver's order
// and possibly repeated; empty when it does not resolve.
std::vector<std::string> resolve_ipv4(const std::string& host);

}  // namespace tarvelo
