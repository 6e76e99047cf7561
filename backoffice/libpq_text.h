// Reading the error texts that libpq builds, to keep only what the operator needs. The texts
// come from connections set to PQERRORS_VERBOSE, where a server's message reads
// "FATAL:  28P01: password authentication failed for user "postgres"".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvelo {

// The server's own message in `libpq_text`, without the severity, the SQLSTATE, libpq's lead
// ("connection to server at ... failed: ") or the lines that follow it; nullopt when the text
// holds no message of the server.
std::optional<std::string> server_message_in(std::string_view libpq_text);

// The first line of a text that libpq wrote itself, without its "connection to server at ...
// failed: " lead.
std::string libpq_message_alone(std::string_view libpq_text);

// Whether libpq gave up because it cannot answer the log-in method the server asked for.
bool names_unsupported_log_in(std::string_view libpq_text);

// Whether the failure came while sending to the server rather than reading its answer.
bool names_send_failure(std::string_view libpq_text);

// Whether the server went away while libpq was waiting for it.
bool names_closed_connection(std::string_view libpq_text);

}  // namespace tarvelo
