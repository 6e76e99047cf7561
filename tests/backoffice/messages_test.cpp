/*
 * Checks the texts that a failure is reported with, without any server. One function builds a
 * message from a socket step and an error code; the others take libpq's error text apart, for the
 * server's own words, for libpq's first line, or for a sign that the log-in method is unknown.
 * Each test runs a table of inputs through one of them, and no state passes between cases.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "backoffice/libpq_text.h"
#include "backoffice/socket_error.h"

namespace tarvelo {
namespace {

// The code stands twice, in decimal and as upper-case hexadecimal without padding: 10061 gives
// $274D, and 5 gives $5, not $0005.
TEST(SocketErrorMessage, ReadsAsWindowsSocketsWrites) {
  const struct {
    SocketStep step;
    int code;
    std::string message;
  } cases[] = {
      {SocketStep::kConnect, 10061, "Socket error on connect. WSAGetLastError return 10061($274D)"},
      {SocketStep::kConnect, 11001, "Socket error on connect. WSAGetLastError return 11001($2AF9)"},
      {SocketStep::kRead, 10054, "Socket error on read. WSAGetLastError return 10054($2746)"},
      {SocketStep::kWrite, 10060, "Socket error on write. WSAGetLastError return 10060($274C)"},
      {SocketStep::kRead, 5, "Socket error on read. WSAGetLastError return 5($5)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(socket_error_message(c.step, c.code), c.message) << c.code;
  }
}

// The primary text begins after the severity, two blanks and the five-character SQLSTATE, and ends
// with its line. The severity can be in the server's language (ERREUR), so the word itself cannot
// be the mark, and a colon with two blanks inside the message must not cut it. Text without an
// SQLSTATE is libpq's own and gives nullopt.
TEST(ServerMessageIn, KeepsOnlyThePrimaryText) {
  const struct {
    std::string libpq_text;
    std::optional<std::string> message;
  } cases[] = {
      {"connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  28P01: password "
       "authentication failed for user \"postgres\"\nLOCATION:  auth_failed, auth.c:326\n",
       "password authentication failed for user \"postgres\""},
      {"FATAL:  3D000: database \"x\" does not exist\n", "database \"x\" does not exist"},
      {"ERREUR:  42601: erreur de syntaxe: \"a:  b\"\r\n", "erreur de syntaxe: \"a:  b\""},
      {"connection to server at \"127.0.0.1\", port 5432 failed: fe_sendauth: no password "
       "supplied\n",
       std::nullopt},
      {"server closed the connection unexpectedly\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(server_message_in(c.libpq_text), c.message) << c.libpq_text;
  }
}

// For failures that libpq words itself: the lead up to "failed: " goes, as does all from the first
// line break on. Text with neither comes back whole.
TEST(LibpqMessageAlone, DropsTheLeadAndTheFurtherLines) {
  const struct {
    std::string libpq_text;
    std::string message;
  } cases[] = {
      {"connection to server at \"10.0.0.1\", port 5432 failed: fe_sendauth: no password "
       "supplied\n",
       "fe_sendauth: no password supplied"},
      {"server closed the connection unexpectedly\n\tThis probably means ...\n",
       "server closed the connection unexpectedly"},
      {"out of memory", "out of memory"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(libpq_message_alone(c.libpq_text), c.message) << c.libpq_text;
  }
}

// The refusals share no single wording, hence a row for each form. A wrong or absent password must
// not count as one, for there the method itself is known.
TEST(NamesUnsupportedLogIn, RecognisesLibpqRefusals) {
  const struct {
    std::string libpq_text;
    bool unsupported;
  } cases[] = {
      {"authentication method 99 not supported\n", true},
      {"SSPI authentication not supported\n", true},
      {"Crypt authentication not supported\n", true},
      {"none of the server's SASL authentication mechanisms are supported\n", true},
      {"FATAL:  28P01: password authentication failed for user \"postgres\"\n", false},
      {"fe_sendauth: no password supplied\n", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(names_unsupported_log_in(c.libpq_text), c.unsupported) << c.libpq_text;
  }
}

}  // namespace
}  // namespace tarvelo
