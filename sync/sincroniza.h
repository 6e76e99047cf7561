// The synchronisation run: brings the coupons and items of the input file that the back office
// lacks into it, reporting every recognised record, the progress and the count to the host.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "backoffice/backoffice.h"
#include "sync/codepage.h"
#include "sync/host.h"
#include "sync/run_counts.h"

namespace tarvelo {

enum class SyncOutcome {
  kConcluded,       // "Sincronização concluída !" was shown
  kCompanyMissing,  // "Empresa deve ser definida !" was shown
  kFailed,          // a failure of the line pass was shown
};

// What a run is asked to do, as the front end has it from the operator: the run reads nothing of
// it from its host.
struct SyncRequest {
  // The company code as typed, untrimmed; blank after trimming, the run ends at its check.
  std::string company_code{};
  // The user code as typed, untrimmed; blank after trimming, the user is "1".
  std::string user_code{};
  // MFD.txt beside the executable, for both front ends unless the console is given another.
  std::filesystem::path input_file{};
  std::string codepage = ansi_codepage();
  // Records (coupons and items) looked up and inserted together; 1: one statement at a time.
  std::int64_t batch = kDefaultBatch;
  static constexpr std::int64_t kDefaultBatch = 10000;
  static constexpr std::int64_t kMaxBatch = 10000;
  // Nothing written: the run shows what it would do against the tables as they are, a batch of
  // the size above at a time.
  bool dry_run = false;
  // Filled as the run goes, when given; must outlive the run.
  RunCounts* counts = nullptr;
  // Given every byte that the line pass reads from the input file, in order, when set: all of
  // the file when the pass reads it to its end (RunCounts::read_to_end), so that a digest is of
  // exactly what the run read.
  std::function<void(std::string_view)> bytes_read{};
  // Called, when set, where the line pass starts the file again from its start (it is read as it
  // is after a wait for another run): what bytes_read was given before is to be forgotten.
  std::function<void()> read_again{};
  // Whether the back office's session stays open after the run, for the runs to come; when not,
  // the run ends it after its line pass, which gives the run's locks back without a round trip,
  // for a front end that sends nothing more.
  bool keep_session = true;
};

// Whether a company or user code as typed is blank: nothing is left once the characters of code
// 32 or lower are taken off both ends.
bool blank_code(std::string_view text);

// A batch size as the settings file or the command line writes it: a whole number from 1 to
// SyncRequest::kMaxBatch, blanks around it allowed; nullopt for any other text.
std::optional<std::int64_t> batch_size(std::string_view text);

// Failures while counting the lines and of the run's first contact with the server (its first
// statement, with the first try of the run's locks when the company is set) are thrown to the
// caller; every later failure is shown through the host and ends the run with
// SyncOutcome::kFailed. The company is tested after the count, its first statement sent all the
// same, so that a missing file or server shows first; a run that ends there locks nothing.
SyncOutcome sincroniza(SyncHost& host, BackOffice& banco, const SyncRequest& request);

}  // namespace tarvelo
