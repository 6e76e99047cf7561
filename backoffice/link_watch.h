// How a logged-in session tells a dead link from a slow answer. An answer is waited for as long
// as it takes (a table locked by another session is waited out); a link on which nothing passes
// any more shows as a socket error through TCP keepalives and a bound on data left unacknowledged,
// on both ends: libpq's socket, and the server's through the session's own settings. From
// PostgreSQL 14 on the server also looks now and then during a statement whether its client is
// still there, so that a statement the client has given up on stops instead of committing.
#pragma once

namespace tarvelo {

struct LinkWatch {
  int keepalives_idle_s = 10;           // silence on the link before the first probe
  int keepalives_interval_s = 5;        // between two probes
  int keepalives_count = 4;             // probes left unanswered before the link counts as dead
  int tcp_user_timeout_ms = 30000;      // data sent and not acknowledged for this long: dead
  int client_check_interval_ms = 5000;  // the server's look at its client during a statement

  bool operator==(const LinkWatch&) const = default;
};

}  // namespace tarvelo
