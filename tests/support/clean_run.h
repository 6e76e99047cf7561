// A reference run: the file's bytes run once, on a connection of its own, with nothing in the
// way, to hold a run under test against.
#pragma once

#include <string>

#include "sync/sincroniza.h"
#include "tests/support/recording_host.h"
#include "tests/support/stored_rows.h"
#include "tests/support/test_server.h"

namespace tarvelo::testing {

// One run over bytes, written to a file of its own, into db, company 1.
SyncOutcome clean_run(const TestDatabase& db, const std::string& bytes, RecordingHost& host);

// The rows that one clean run over bytes leaves in a fresh database.
StoredRows rows_of_clean_run(const std::string& bytes);

}  // namespace tarvelo::testing
