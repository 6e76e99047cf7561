// What a run did, record by record, as it goes: the lines it handled and what each coupon and
// item came to. The run fills it for the front end that asks (SyncRequest::counts), so that it
// holds what was done up to the failing record when a run fails; that record is in no figure.
#pragma once

#include <cstdint>

#include "sync/record_rules.h"

namespace tarvelo {

struct RunCounts {
  std::int64_t lines = 0;  // handled, of any record type

  std::int64_t coupons_stored = 0;  // found in the table, left alone
  std::int64_t coupons_inserted = 0;
  std::int64_t coupons_dropped = 0;  // inserted, and no row kept by the back office

  std::int64_t items_stored = 0;
  std::int64_t items_inserted = 0;
  std::int64_t items_cancelled = 0;          // the item's own flag is not "N"
  std::int64_t items_coupon_cancelled = 0;   // its coupon is stored, only cancelled
  std::int64_t items_coupon_not_stored = 0;  // no row of its coupon
  std::int64_t items_coupon_stored_twice = 0;
  std::int64_t items_dropped = 0;  // inserted, and no row kept by the back office

  // False when a dry run could not tell every record's fate as the real run will (a key that
  // its column would store in another form than it is looked up in).
  bool foreseen_exactly = true;
  // A dry run found triggers or rules on insert in the tables, which may keep or change rows
  // otherwise than the run inserts them: the real run's figures may differ.
  bool inserts_rewritten = false;
  // The line pass read the input file to its end.
  bool read_to_end = false;

  std::int64_t coupons_read() const { return coupons_stored + coupons_inserted + coupons_dropped; }
  std::int64_t items_left_out() const {
    return items_cancelled + items_coupon_cancelled + items_coupon_not_stored +
           items_coupon_stored_twice + items_dropped;
  }
  std::int64_t items_read() const { return items_stored + items_inserted + items_left_out(); }

  void add(Decision decision);
  bool operator==(const RunCounts&) const = default;
};

}  // namespace tarvelo
