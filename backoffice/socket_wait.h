// Waiting for libpq's socket with a bound, so that a server that stops answering fails the
// operation instead of blocking the user interface for ever.
#pragma once

#include <chrono>
#include <optional>

namespace tarvelo {

enum class Direction { kRead, kWrite, kEither };

enum class Waited { kReady, kTimedOut, kInterrupted };

// Waits until `socket` is ready in `direction` or reports an error or hang-up (kReady), until
// `timeout` passed (kTimedOut; without one it waits as long as the system lets it), or until
// `interrupt`, when not -1, became readable (kInterrupted).
Waited wait_for_socket(int socket, Direction direction,
                       std::optional<std::chrono::milliseconds> timeout, int interrupt = -1);

// The error a non-blocking connect left on `socket`: 0 when the connection was made.
int pending_socket_error(int socket);

}  // namespace tarvelo
