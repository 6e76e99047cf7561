// Where the back office's session logs in, for messages: the server as it was named ("localhost"
// for an empty one), the port and the database.
#pragma once

#include <string>

namespace tarvelo {

struct DatabasePlace {
  std::string server;
  int port = 0;
  std::string database;

  bool operator==(const DatabasePlace&) const = default;
};

}  // namespace tarvelo
