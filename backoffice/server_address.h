// Where the server text of conecta points: the IPv4 addresses to try, in dotted form.
#pragma once

#include <string>
#include <vector>

namespace tarvelo {

// An empty text is the local machine; an IPv4 address in dotted form is taken as it is; any
// other text is a host name, resolved to its IPv4 addresses. A name that does not resolve
// throws the DatabaseError of a failed TCP connect (host not found).
std::vector<std::string> ipv4_addresses(const std::string& server);

}  // namespace tarvelo
