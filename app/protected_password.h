// A password that the system keeps protected, so that the settings file need not hold it in
// clear: on Windows by its data protection (CryptProtectData), for the account the program runs
// as or for every account of the machine, kept as base64 text (app/windows/). Linux has no such
// protection (app/unix/): there ~/.pgpass and the file's mode keep a password from others.
#pragma once

#include <stdexcept>
#include <string>

namespace tarvelo {

// Who may unprotect a protected password: the account that protected it, on that machine; or
// any account of that machine, such as the one a scheduled task runs as.
enum class ProtectionScope { kUser, kMachine };

// A password that could not be protected or unprotected, with the system's code for why
// (system_text, sync/file_system.h, words it).
class ProtectionError : public std::runtime_error {
 public:
  ProtectionError(const std::string& what, int error_code)
      : std::runtime_error(what), error_code_(error_code) {}
  int error_code() const { return error_code_; }

 private:
  int error_code_;
};

// The protected form of password, as text for the settings file. Throws ProtectionError.
std::string protect_password(const std::string& password, ProtectionScope scope);

// The password that text protects. Throws ProtectionError when the account the program runs as
// cannot unprotect it on this machine: another account's or another machine's, text that is no
// protected password, or a system without such protection.
std::string unprotect_password(const std::string& text);

}  // namespace tarvelo
