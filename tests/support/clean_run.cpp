#include "tests/support/clean_run.h"

#include "backoffice/backoffice.h"

namespace tarvelo::testing {

SyncOutcome clean_run(const TestDatabase& db, const std::string& bytes, RecordingHost& host) {
  TempDir folder;
  SyncRequest request{.company_code = "1"};
  request.input_file = folder.write("MFD.txt", bytes);
  BackOffice back_office(db.settings());
  back_office.conecta(db.server().host, db.server().password);
  return sincroniza(host, back_office, request);
}

StoredRows rows_of_clean_run(const std::string& bytes) {
  TestDatabase db;
  RecordingHost host;
  // The outcome is dropped here, so a failed run shows only in the rows.
  clean_run(db, bytes, host);
  return stored_rows(db);
}

}  // namespace tarvelo::testing
