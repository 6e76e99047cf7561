#include "tests/support/shown_run.h"

#include "tests/support/recording_host.h"

namespace tarvelo::testing {

Shown run_file(BackOffice& back_office, const std::string& bytes, const FileRun& how) {
  TempDir folder;
  Shown shown;
  RecordingHost host;
  host.on_pending = [&](std::int64_t lines) {
    shown.positions.push_back(lines);
    if (how.after_line) how.after_line(lines);
  };
  const SyncRequest request{.company_code = "1",
                            .user_code = "3",
                            .input_file = folder.write("MFD.txt", bytes),
                            .batch = how.batch,
                            .dry_run = how.dry_run,
                            .counts = &shown.counts};
  shown.outcome = sincroniza(host, back_office, request);
  shown.log = host.log;
  shown.informations = host.informations;
  shown.messages = host.messages;
  shown.count_text = host.count_text;
  return shown;
}

Shown run_file(const TestDatabase& db, const std::string& bytes, const FileRun& how) {
  BackOffice back_office(db.settings());
  back_office.conecta(db.server().host, db.server().password);
  return run_file(back_office, bytes, how);
}

}  // namespace tarvelo::testing

namespace tarvelo {

void PrintTo(const RunCounts& c, std::ostream* out) {
  *out << "lines " << c.lines << "; coupons stored " << c.coupons_stored << ", inserted "
       << c.coupons_inserted << ", dropped " << c.coupons_dropped << "; items stored "
       << c.items_stored << ", inserted " << c.items_inserted << ", cancelled " << c.items_cancelled
       << ", coupon cancelled " << c.items_coupon_cancelled << ", coupon not stored "
       << c.items_coupon_not_stored << ", coupon stored twice " << c.items_coupon_stored_twice
       << ", dropped " << c.items_dropped << (c.foreseen_exactly ? "" : "; not foreseen exactly")
       << (c.inserts_rewritten ? "; inserts rewritten" : "")
       << (c.read_to_end ? "; read to the end" : "");
}

}  // namespace tarvelo
