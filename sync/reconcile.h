// The reconcile: what the back office holds that the file does not say. It goes through the file
// a batch at a time as a run does, compares every coupon and item with the rows the tables hold
// under the run's keys, and then, for every series of the file, looks for the rows within the
// file's span that the file does not hold. It writes nothing: its reads are one read-only
// transaction of one snapshot, and it holds the run's locks from before its first read to its
// end, as a dry run does, so that it waits out a run of the same printer and a run waits for it.
//
// A coupon's items are compared as a whole wherever they stand in the file: the stored items
// that none of its item lines names are held (they are few: differences) until the end, so that
// items spread over batches give no difference that is none. Memory stays flat: a batch on its
// way, the one compared, and the series' coupon numbers in a bitmap each.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "backoffice/backoffice.h"
#include "sync/codepage.h"
#include "sync/difference.h"
#include "sync/host.h"
#include "sync/sincroniza.h"

namespace tarvelo {

struct ReconcileRequest {
  // The company code as typed, which every stored coupon's dcf_empresa is compared with; blank,
  // the reconcile ends at its check, as a run does.
  std::string company_code{};
  std::filesystem::path input_file{};
  std::string codepage = ansi_codepage();
  // Records compared together.
  std::int64_t batch = SyncRequest::kDefaultBatch;
  // Given each difference, in the order they are found: a batch's in file order, then those of
  // the rows the file does not hold.
  std::function<void(const Difference&)> difference{};
  // Filled as the reconcile goes, when given; must outlive it.
  ReconcileCounts* counts = nullptr;
  // As SyncRequest::keep_session.
  bool keep_session = true;
};

enum class ReconcileOutcome {
  kCompared,        // the whole file was compared
  kCompanyMissing,  // the company was blank: nothing was compared, nothing locked
};

// Reports the line count and the progress to the host, and a wait for another run; shows no
// dialog. Every failure is thrown (DatabaseError and its kinds, FileError, Interrupted), with
// nothing held.
ReconcileOutcome reconcile(SyncHost& host, BackOffice& back_office,
                           const ReconcileRequest& request);

}  // namespace tarvelo
