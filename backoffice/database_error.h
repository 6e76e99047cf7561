// The failures of the back-office database, each with the message the operator sees (what()).
// A caller that acts on the kind of failure catches its type:
//   DatabaseError     any of them; alone, one the other two are not: the server cannot be reached
//                     or refuses the log-in, the tables lack a column, the server's answer is
//                     not what was asked for.
//   StatementRefused  the server refused a statement or a value of it, or our own check refused
//                     a value before sending it, with the SQLSTATE the server gives such a value.
//                     The session goes on.
//   StatementTimedOut a StatementRefused: the server's statement_timeout ended the statement.
//   LinkLost          the link broke, the server closed it, an answer did not come in time, or
//                     a round trip of several statements was cut short: the session is closed,
//                     and the next operation opens another.
#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvelo {

class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// SQLSTATEs of values that our own checks refuse as the server would.
inline constexpr std::string_view kInvalidTextRepresentation = "22P02";
inline constexpr std::string_view kCharacterNotInRepertoire = "22021";

class StatementRefused : public DatabaseError {
 public:
  // REQUIRES: sqlstate has five characters.
  StatementRefused(const std::string& message, std::string_view sqlstate) : DatabaseError(message) {
    sqlstate.copy(sqlstate_.data(), sqlstate_.size() - 1);
  }

  std::string_view sqlstate() const { return sqlstate_.data(); }
  // A data exception (class 22): the value, not the statement, was refused.
  bool value_refused() const { return sqlstate().starts_with("22"); }

 private:
  // Held in place, so that copying the exception cannot throw.
  std::array<char, 6> sqlstate_{};
};

// The server gave up on a statement at the session's statement_timeout: the statement had no
// effect, and a smaller one may get through.
class StatementTimedOut : public StatementRefused {
 public:
  using StatementRefused::StatementRefused;
};

// The SQLSTATE of a statement the server cancelled, at its statement_timeout or by request.
inline constexpr std::string_view kQueryCanceled = "57014";

class LinkLost : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};

}  // namespace tarvelo
