// The batches of a batched run read ahead of the one being done, in file order, each with its
// look-up's id in the ledger once sent (the ledger says where it stands): those on their way
// come first, each sent behind everything sent before it, so that it finds what that inserted.
// And what the inserts on their way insert, so that a look-up sent before an insert is answered
// as though it came after it (add_inserted_before). Lives as long as the line pass.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <span>

#include "backoffice/batch_keys.h"
#include "backoffice/ledger.h"
#include "sync/batch.h"
#include "sync/inserted_before.h"
#include "sync/line_pass.h"
#include "sync/record_rules.h"

namespace tarvelo {

// A batch read ahead, and its look-up once sent; none for a batch without a record.
struct Ahead {
  Batch batch;
  std::optional<LookUpId> look_up;
};

class BatchesAhead {
 public:
  BatchesAhead(LinePass& pass, BatchReader& reader);
  BatchesAhead(const BatchesAhead&) = delete;
  BatchesAhead& operator=(const BatchesAhead&) = delete;

  bool empty() const { return ahead_.empty(); }
  // The run's first batch, read before anything else, its look-up on its way when given.
  void put_first(Batch batch, std::optional<LookUpId> look_up);
  // Whether the next batch's look-up is answered already, or it has no record to look up.
  bool next_answered() const;
  Ahead take();
  // A batch taken is the next again.
  void put_back(Ahead entry) { ahead_.push_front(std::move(entry)); }

  // Sends look-ups, reading batches as needed, until `depth` batches have theirs on the way or
  // the file ends.
  void send(std::size_t depth);
  // The look-ups on their way, or answered, were sent before statements that store rows: they
  // are sent again, their answers dropped. A refused one stays refused, to show where it is done.
  void send_again();

  // What `decisions` insert of `batch`, decided from `found`, goes in the next insert: look-ups
  // sent before that insert are answered as though they came after it.
  void inserted(const Batch& batch, const BatchFound& found, std::span<const Decision> decisions);
  // The next insert went, under this id; or it will not go.
  void insert_sent(InsertId insert) { inserted_.sent(insert); }
  void insert_dropped() { inserted_.drop_next(); }
  // `found` for `entry` as though its look-up came after the inserts sent after it went.
  void correct(const Ahead& entry, BatchFound& found) const;

 private:
  ItemsUnder items_under() const;

  Batches& batches_;
  Catalog& catalog_;
  Ledger& ledger_;
  BatchReader& reader_;
  std::deque<Ahead> ahead_;
  bool ended_ = false;
  InsertedSince inserted_;
};

}  // namespace tarvelo
