// The settings both front ends start from: the defaults, then what the settings file holds,
// then (for the console) its options. Each default stands once, in the module that owns the
// setting; the server is the first text of the window's server box and the password that of
// its password box, empty when no settings file gives one.
#pragma once

#include <cstdint>
#include <string>

#include "backoffice/connection_settings.h"
#include "sync/codepage.h"
#include "sync/sincroniza.h"

namespace tarvelo {

struct Settings {
  std::string server = "localhost";
  std::string password;
  ConnectionSettings connection;
  std::string codepage = ansi_codepage();
  std::int64_t batch = SyncRequest::kDefaultBatch;

  bool operator==(const Settings&) const = default;
};

}  // namespace tarvelo
