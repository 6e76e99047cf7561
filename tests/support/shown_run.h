// A run of a file as a front end starts it, and what it showed and counted, in the order it
// showed it: what the tests of the ways of running (one statement at a time, batched, dry) hold
// against each other.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "backoffice/backoffice.h"
#include "sync/run_counts.h"
#include "sync/sincroniza.h"
#include "tests/support/test_server.h"

namespace tarvelo::testing {

struct Shown {
  SyncOutcome outcome = SyncOutcome::kFailed;
  RunCounts counts;
  std::vector<std::string> log;
  std::vector<std::int64_t> positions;  // of the progress bar, once a line
  std::vector<std::string> informations;
  std::vector<std::string> messages;
  std::string count_text;
};

struct FileRun {
  std::int64_t batch = SyncRequest::kDefaultBatch;
  bool dry_run = false;
  // Called after every line's pending messages, with the lines handled so far, when set.
  std::function<void(std::int64_t lines)> after_line{};
};

// Runs `bytes` as the MFD.txt of a folder of its own, for the company "1" and the user "3", on
// `back_office`, or on a session of its own that reaches `db`.
Shown run_file(BackOffice& back_office, const std::string& bytes, const FileRun& how = {});
Shown run_file(const TestDatabase& db, const std::string& bytes, const FileRun& how = {});

}  // namespace tarvelo::testing

namespace tarvelo {

// The figures by name, so that two that differ show where (GoogleTest finds it by its name).
void PrintTo(const RunCounts& counts, std::ostream* out);

}  // namespace tarvelo
