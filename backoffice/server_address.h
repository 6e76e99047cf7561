// Where the server text of conecta points: the IPv4 addresses to try, in dotted form, and the
// name it goes by.
#pragma once

#include <string>
#include <vector>

namespace tarvelo {

// An empty text is the local machine; an IPv4 address in dotted form is taken as it is; any
// other text is a host name, resolved to its IPv4 addresses. A name that does not resolve
// throws the DatabaseError of a failed TCP connect (host not found).
std::vector<std::string> ipv4_addresses(const std::string& server);

// The name the server text stands for: itself, or "localhost" for the empty text. It is what a
// certificate and the lines of ~/.pgpass are matched against, and what messages show.
inline std::string host_name(const std::string& server) {
  return server.empty() ? std::string("localhost") : server;
}

}  // namespace tarvelo
