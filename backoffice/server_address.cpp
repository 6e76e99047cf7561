#include "backoffice/server_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>

#include "backoffice/socket_error.h"

namespace tarvelo {
namespace {

using AddressList = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

std::string dotted(const sockaddr* address) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  return text;
}

}  // namespace

std::vector<std::string> ipv4_addresses(const std::string& server) {
  if (server.empty()) return {"127.0.0.1"};
  in_addr parsed{};
  if (inet_pton(AF_INET, server.c_str(), &parsed) == 1) return {server};

  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // Every way a name can fail to resolve is "host not found" to the operator.
  if (getaddrinfo(server.c_str(), nullptr, &hints, &found) != 0) {
    throw socket_error(SocketStep::kConnect, kWsaHostNotFound);
  }
  AddressList owned(found, &freeaddrinfo);
  std::vector<std::string> addresses;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    std::string address = dotted(entry->ai_addr);
    if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) {
      addresses.push_back(std::move(address));
    }
  }
  if (addresses.empty()) throw socket_error(SocketStep::kConnect, kWsaHostNotFound);
  return addresses;
}

}  // namespace tarvelo
