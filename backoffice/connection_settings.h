// How the back office is reached, apart from the server and password of a log-in (those come
// with each conecta). The defaults here are the only ones: the settings file and the console's
// options start from them.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "backoffice/link_watch.h"

namespace tarvelo {

// What a wait for the server does while it goes on. Not one of the link's settings: any two
// compare equal.
struct WhileWaiting {
  std::function<void()> call;  // empty: nothing
  bool operator==(const WhileWaiting&) const { return true; }
};

struct ConnectionSettings {
  std::string database = "SYS_DADOS";
  std::string user = "postgres";
  int port = 5432;
  // Longest wait for each answer of the server while logging in. During a statement only a
  // dead link ends the wait (see LinkWatch), or the server's own statement time-out.
  std::chrono::milliseconds answer_timeout{15000};
  // The session's statement_timeout, the server's bound on each statement; 0: none.
  std::chrono::milliseconds statement_timeout{0};
  LinkWatch link;
  // libpq's sslmode (disable, allow, prefer, require, verify-ca, verify-full) and the file of
  // the certificate authority that verify-ca and verify-full check the server's certificate
  // against; empty leaves libpq's own rules (PGSSLMODE, PGSSLROOTCERT, prefer).
  std::string sslmode;
  std::string sslrootcert;
  // A descriptor that, once readable, ends any wait for the server: the statement under way is
  // cancelled, the session closed and Interrupted thrown; a statement the server carried out
  // before the cancel reached it returns as usual instead (see Connection). Never read here, so
  // it stays readable for the caller. -1: none. Not owned.
  int interrupt = -1;
  // Called every few tens of milliseconds while a wait for the server goes on (the TCP connect,
  // each answer of the log-in, a statement, a cancel), so that a window can take its messages
  // meanwhile. It must not use the connection that waits; what it throws ends the wait, closes
  // the session and goes on to the caller.
  WhileWaiting while_waiting;

  bool operator==(const ConnectionSettings&) const = default;
};

// The port that text names: decimal digits with an optional sign, blanks around them allowed,
// from 1 to 65535. Nothing when the text is not such a number.
std::optional<int> port_number(std::string_view text);

}  // namespace tarvelo
