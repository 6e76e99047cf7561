#include "console/password_source.h"

namespace tarvelo {

extern const char kPasswordFileName[] = "~/.pgpass";
extern const char kProtectPasswordHelp[] = "Windows only; on Linux the password goes in ~/.pgpass.";

std::string read_password_to_protect(std::ostream&) {
  throw ProtectionUnavailable(
      "--protect-password is for Windows only: on Linux keep the password in ~/.pgpass, or in "
      "TarveloMFD.ini readable by its owner only (chmod 600)");
}

}  // namespace tarvelo
