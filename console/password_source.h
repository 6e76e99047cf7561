// Where the console's password comes from, as each system has it (console/unix/,
// console/windows/): libpq's password file when none is given, and --protect-password, which
// keeps the password protected by the system in the settings file, on Windows only; Linux keeps
// a password from others by ~/.pgpass and the settings file's mode.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>

#include "console/texts.h"

namespace tarvelo {

// The password file libpq reads, as the help text names it.
extern const char kPasswordFileName[];
// What the help text says of --protect-password SCOPE.
extern const Text kProtectPasswordHelp;

// The system keeps no protected passwords.
class ProtectionUnavailable : public std::runtime_error {
 public:
  ProtectionUnavailable() : std::runtime_error("no protected passwords on this system") {}
};

// The password to protect, as UTF-8: typed on the console without echo after `prompt` on `out`,
// or else the first line of standard input. Throws ProtectionUnavailable where the system keeps
// no protected passwords, std::runtime_error when standard input cannot be read.
std::string read_password_to_protect(std::ostream& out, const std::string& prompt);

}  // namespace tarvelo
