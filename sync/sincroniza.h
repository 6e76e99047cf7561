// The synchronisation run: brings the coupons and items of the input file that the back office
// lacks into it, reporting every recognised record, the progress and the count to the host.
#pragma once

#include <filesystem>
#include <string>

#include "backoffice/backoffice.h"
#include "sync/codepage.h"
#include "sync/host.h"

namespace tarvelo {

enum class SyncOutcome {
  kConcluded,       // "Sincronização concluída !" was shown
  kCompanyMissing,  // "Empresa deve ser definida !" was shown
  kFailed,          // a failure of the line pass was shown
};

struct SyncOptions {
  // Empty: MFD.txt in the host's executable folder.
  std::filesystem::path input_file{};
  std::string codepage = kDefaultCodepage;
};

// Failures while counting the lines and of the first statement are thrown to the caller; every
// later failure is shown through the host and ends the run with SyncOutcome::kFailed.
SyncOutcome sincroniza(SyncHost& host, BackOffice& banco, const SyncOptions& options = {});

}  // namespace tarvelo
