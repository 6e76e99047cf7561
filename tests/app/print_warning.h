// GoogleTest shows a settings warning of a failed comparison in the console's words, and the
// settings by the values that come from the file.
#pragma once

#include <ostream>

#include "app/settings_warning.h"
#include "sync/settings.h"

namespace tarvelo {

inline void PrintTo(const SettingsWarning& warning, std::ostream* out) {
  *out << console_text(warning);
}

inline void PrintTo(const Settings& s, std::ostream* out) {
  const ConnectionSettings& c = s.connection;
  *out << "{server \"" << s.server << "\", password \"" << s.password << "\", port " << c.port
       << ", database \"" << c.database << "\", user \"" << c.user << "\", statement_timeout "
       << c.statement_timeout.count() << ", sslmode \"" << c.sslmode << "\", sslrootcert \""
       << c.sslrootcert << "\", codepage \"" << s.codepage << "\", batch " << s.batch << "}";
}

}  // namespace tarvelo
