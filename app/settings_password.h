// The settings file with its password protected by the system, as tarvelo-sync
// --protect-password writes it: [postgres] password_protected in place of the section's
// password and password_protected lines, every other line as it was, in the file's own text
// form (app/settings_text.h) and line ends.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "app/protected_password.h"

namespace tarvelo {

// The bytes of a settings file with protected_text as its password_protected. Throws
// std::runtime_error when the bytes are no text.
std::string with_protected_password(std::string_view bytes, std::string_view protected_text);

// The bytes the settings file at path is to hold with password protected for scope; an empty
// file when there is none. Throws std::runtime_error (ProtectionError among them) naming the
// file.
std::string settings_with_protected_password(const std::filesystem::path& path,
                                             const std::string& password, ProtectionScope scope);

}  // namespace tarvelo
