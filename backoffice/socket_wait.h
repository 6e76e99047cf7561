// Waiting for libpq's socket with a bound, so that a server that stops answering fails the
// operation instead of blocking the user interface for ever.
#pragma once

#include <chrono>
#include <optional>

namespace tarvelo {

enum class Direction { kRead, kWrite, kEither };

// Waits until `socket` is ready in `direction` or reports an error or hang-up. Returns false
// when `timeout` passed first; without a timeout it waits as long as the system lets it.
bool wait_for_socket(int socket, Direction direction,
                     std::optional<std::chrono::milliseconds> timeout);

// The error a non-blocking connect left on `socket`: 0 when the connection was made.
int pending_socket_error(int socket);

}  // namespace tarvelo
