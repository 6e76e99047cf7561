// The settings file TarveloMFD.ini beside the programs, read by both front ends at start-up:
//   [postgres] server, password, password_protected, port, database, user, statement_timeout,
//              sslmode, sslrootcert
//   [mfd] codepage, batch
// password_protected, a password the system protects (app/protected_password.h), stands in place
// of password; one that cannot be unprotected here gives a warning, and no password.
// A key that is missing keeps its default (sync/settings.h). Values are read as ini_value
// says. Like libpq with ~/.pgpass, a file that its group or others may access has its password
// ignored (on Linux; app/file_access.h): then, as without a file, the password is empty. A file
// that is no regular file (after links), or a link to nothing, gives the defaults with a warning.
// The text is UTF-16 after its mark (Notepad's "Unicode"), or UTF-8 with its mark or without
// one, where a line that is not UTF-8 is read as the system reads such a line (app/ansi_text.h):
// on Windows in the ANSI code page; elsewhere its bytes are kept as written, with a warning.
// Bytes that are no text (app/settings_text.h) give the defaults with a warning.
//
// The keys and where each one goes stand in one table, kKeys in settings_file.cpp: a new
// setting is its field, with its default, in the settings of the module that owns it, and one
// line of that table.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/settings_warning.h"
#include "sync/settings.h"

namespace tarvelo {

inline constexpr const char* kSettingsFileName = "TarveloMFD.ini";

struct SettingsFile {
  Settings settings;
  std::vector<SettingsWarning> warnings;
};

// A missing file gives the defaults and no warning; a file that cannot be read or whose
// section line lacks its ']' gives the defaults and a warning.
SettingsFile read_settings_file(const std::filesystem::path& path);

// Reads TarveloMFD.ini of folder and writes each warning in the words of `wording` (the
// console's English by default), ended by a newline, to warnings.
Settings load_settings(const std::filesystem::path& folder, std::ostream& warnings,
                       std::string (*wording)(const SettingsWarning&) = console_text);

// The warnings in the window's words, one line each.
std::vector<std::string> window_texts(const std::vector<SettingsWarning>& warnings);

}  // namespace tarvelo
