#include "app/protected_password.h"

#include <cerrno>

namespace tarvelo {

// Passwords are protected by Windows only.
std::string protect_password(const std::string&, ProtectionScope) {
  throw ProtectionError("protected passwords are kept by Windows only", ENOTSUP);
}

std::string unprotect_password(const std::string&) {
  throw ProtectionError("protected passwords are kept by Windows only", ENOTSUP);
}

}  // namespace tarvelo
