/*
 * Draws what can be known of a failure from libpq's error text alone, by fixed English phrases and
 * the layout of severity, SQLSTATE and message. Two functions cut out one line and return it as a
 * copy, so the text passed in need not outlive the call; the others answer yes or no. Matching is
 * exact, case included, so a translated text matches no phrase.
 */
#include "backoffice/libpq_text.h"

#include <algorithm>

namespace tarvelo {
namespace {

bool is_sqlstate_char(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

std::string_view first_line(std::string_view text) {
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> server_message_in(std::string_view libpq_text) {
  // "<severity>:  <5-character SQLSTATE>: <message>"
  constexpr std::string_view kSeparator = ":  ";
  constexpr std::size_t kSqlstateLength = 5;
  // "FATAL:  28P01: no entry" gives "no entry"; a separator without a SQLSTATE behind it is passed
  // over.
  for (auto at = libpq_text.find(kSeparator); at != std::string_view::npos;
       at = libpq_text.find(kSeparator, at + 1)) {
    const auto rest = libpq_text.substr(at + kSeparator.size());
    // Any later separator leaves even less text, so the search can end.
    if (rest.size() < kSqlstateLength + 2) break;
    const auto sqlstate = rest.substr(0, kSqlstateLength);
    if (std::all_of(sqlstate.begin(), sqlstate.end(), is_sqlstate_char) &&
        rest.substr(kSqlstateLength, 2) == ": ") {
      return std::string(first_line(rest.substr(kSqlstateLength + 2)));
    }
  }
  return std::nullopt;
}

std::string libpq_message_alone(std::string_view libpq_text) {
  constexpr std::string_view kLead = "connection to server";
  constexpr std::string_view kLeadEnd = " failed: ";
  // Without " failed: " the text stays whole, lead included.
  if (libpq_text.substr(0, kLead.size()) == kLead) {
    const auto end = libpq_text.find(kLeadEnd);
    if (end != std::string_view::npos) libpq_text.remove_prefix(end + kLeadEnd.size());
  }
  return std::string(first_line(libpq_text));
}

bool names_unsupported_log_in(std::string_view libpq_text) {
  // The method may be named between the two parts, hence two searches.
  return contains(libpq_text, "authentication not supported") ||
         (contains(libpq_text, "authentication method") && contains(libpq_text, "not supported")) ||
         contains(libpq_text, "none of the server's SASL authentication mechanisms are supported");
}

bool names_send_failure(std::string_view libpq_text) {
  return contains(libpq_text, "could not send");
}

bool names_closed_connection(std::string_view libpq_text) {
  return contains(libpq_text, "server closed the connection unexpectedly");
}

}  // namespace tarvelo
