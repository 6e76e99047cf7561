// Loopback TCP for the tests' fake servers: a listener on 127.0.0.1 and the few socket calls
// they make, one implementation per platform (tests/support/unix/, tests/support/windows/).
#pragma once

#include <string>

namespace tarvelo::testing {

// A socket listening on 127.0.0.1, on a port the system picks and puts into *port.
// Throws std::runtime_error when there is none.
int listen_on_loopback(int* port);

// The next client of `listener`, or -1.
int accept_client(int listener);

// Whether `socket` has something to read (or was closed) within `timeout_ms`.
bool wait_readable(int socket, int timeout_ms);

// Up to `size` bytes into `buffer`: how many, 0 when the peer closed, below 0 on failure.
int receive_some(int socket, char* buffer, int size);

// Sends what it can of `bytes`; a peer that went away is no failure here.
void send_all(int socket, const std::string& bytes);

void close_socket(int socket);

}  // namespace tarvelo::testing
