#include "console/password_source.h"

namespace tarvelo {

extern const char kPasswordFileName[] = "~/.pgpass";
extern const Text kProtectPasswordHelp = Text::kOptionProtectPasswordElsewhere;

std::string read_password_to_protect(std::ostream&, const std::string&) {
  throw ProtectionUnavailable();
}

}  // namespace tarvelo
