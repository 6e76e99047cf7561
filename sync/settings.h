// The settings both front ends start from. The defaults are those of an installation without a
// settings file; the shipped file holds the back office's password.
#pragma once

#include <string>

namespace tarvelo {

struct Settings {
  std::string server = "localhost";
  std::string password;
  int port = 5432;
  std::string database = "SYS_DADOS";
  std::string user = "postgres";
  std::string codepage = "WINDOWS-1252";

  bool operator==(const Settings&) const = default;
};

}  // namespace tarvelo
