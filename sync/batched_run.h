// The line pass a batch at a time: a batch's look-ups, its records replayed against the answers
// (replay), its inserts in one transaction, then its log lines and progress; the next batch's
// look-ups go in the same round trip as this batch's inserts, batches whose look-ups can be
// answered past the inserts before them go several in one insert, and the next insert goes
// before this one's answer, to be refused unless this one was committed (see batched_run.cpp).
// A batch that the back office refuses, or that cannot be decided exactly, is done again one
// statement at a time, with those that went in the same insert, so that the failure shows as it
// would there; a lost link ends the run.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "backoffice/backoffice.h"
#include "backoffice/ledger.h"
#include "sync/batch.h"
#include "sync/line_pass.h"
#include "sync/line_reader.h"

namespace tarvelo {

// How many batches of `size` records one insert takes at most: where each commit waits for a
// standby (Catalog::commits_wait_for_standby), enough that a run commits a few times.
std::size_t batches_an_insert(std::size_t size, bool commits_wait_for_standby);

// Every line of a reader to its end, in batches of `size` records. The first batch may be read
// before the run's first contact, which can then take its look-up along.
class BatchedRun {
 public:
  // Reads nothing.
  BatchedRun(LineReader& reader, std::size_t size);
  BatchedRun(const BatchedRun&) = delete;
  BatchedRun& operator=(const BatchedRun&) = delete;

  // Reads the first batch: the keys of its look-up, which view the batch; none when it has no
  // record.
  std::optional<BackOffice::FirstLookUp> read_first();
  // The line pass, the first batch's look-up on its way under `first_look_up` when given (see
  // BackOffice::FirstContact); the first batch read now unless read_first read it.
  void run(LinePass& pass, std::optional<LookUpId> first_look_up);

 private:
  BatchReader batches_;
  bool first_read_ = false;
  std::optional<Batch> first_;
  std::vector<CouponKey> first_coupons_;
  std::vector<ItemKey> first_items_;
};

}  // namespace tarvelo
