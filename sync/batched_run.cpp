#include "sync/batched_run.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "backoffice/database_error.h"
#include "sync/batch.h"
#include "sync/one_at_a_time.h"

namespace tarvelo {
namespace {

// How many records' look-ups may be on their way at once while the batches before them insert
// nothing, in whole batches, at least one, at most eight: a run that finds everything waits for
// a round trip once for so many records, and holds no more of them.
constexpr std::size_t kRecordsAhead = 32768;

std::size_t batches_ahead(std::size_t size) {
  return std::clamp<std::size_t>(kRecordsAhead / size, 1, 8);
}

// Where a batch's look-ups stand.
enum class LookUp {
  kUnsent,
  kSent,     // on their way
  kNone,     // the batch has no record to look up
  kRefused,  // a key was refused before anything was sent
};

struct Ahead {
  Batch batch;
  LookUp look_up = LookUp::kUnsent;
};

// The batches read ahead of the one being done, in file order, and their look-ups: those on
// their way come first, each sent behind everything the batches before it sent, so that it
// finds what they stored.
class BatchesAhead {
 public:
  BatchesAhead(BackOffice& banco, BatchReader& reader) : banco_(banco), reader_(reader) {}

  bool empty() const { return ahead_.empty(); }
  Ahead take() {
    Ahead next = std::move(ahead_.front());
    ahead_.pop_front();
    return next;
  }

  // Sends look-ups, reading batches as needed, until `depth` batches have theirs on the way or
  // the file ends.
  void send(std::size_t depth) {
    for (std::size_t i = 0; i < depth; ++i) {
      if (i == ahead_.size()) {
        if (ended_) return;
        ahead_.emplace_back();
        if (!reader_.next(ahead_.back().batch)) {
          ahead_.pop_back();
          ended_ = true;
          return;
        }
      }
      Ahead& entry = ahead_[i];
      if (entry.look_up == LookUp::kUnsent) entry.look_up = send_look_up(entry.batch);
    }
  }

  // The look-ups on their way were sent before statements that store rows: their answers are
  // read and dropped, to be sent again.
  void drop_sent() {
    for (Ahead& entry : ahead_) {
      if (entry.look_up != LookUp::kSent) continue;
      try {
        banco_.look_up_answer();
      } catch (const LinkLost&) {
        throw;
      } catch (const DatabaseError&) {
        // Asked again, it will be refused again, where it shows.
      }
      entry.look_up = LookUp::kUnsent;
    }
  }
  // The same after the back office dropped the answers itself.
  void forget_sent() {
    for (Ahead& entry : ahead_) {
      if (entry.look_up == LookUp::kSent) entry.look_up = LookUp::kUnsent;
    }
  }

 private:
  LookUp send_look_up(const Batch& batch) {
    if (batch.records() == 0) return LookUp::kNone;
    try {
      banco_.send_look_up(coupon_keys(batch), item_keys(batch));
      return LookUp::kSent;
    } catch (const LinkLost&) {
      throw;
    } catch (const DatabaseError&) {
      return LookUp::kRefused;
    }
  }

  BackOffice& banco_;
  BatchReader& reader_;
  std::deque<Ahead> ahead_;
  bool ended_ = false;
};

// A batch's plan from its look-ups' answer; not exact when they were refused.
BatchPlan plan_of(BackOffice& banco, const Ahead& entry, BatchFound& found) {
  BatchPlan plan;
  plan.exact = false;
  if (entry.look_up == LookUp::kRefused) return plan;
  try {
    if (entry.look_up == LookUp::kSent) found = banco.look_up_answer();
    return replay(entry.batch, found);
  } catch (const LinkLost&) {
    throw;
  } catch (const DatabaseError&) {
    return plan;
  }
}

// Whether the insert of `plan` went on its way; false when a value was refused before sending.
bool send_insert(LinePass& pass, const BatchPlan& plan) {
  try {
    pass.banco().send_insert(plan.coupons, pass.empresa(), pass.usuario(), plan.items, plan.chaves);
    return true;
  } catch (const LinkLost&) {
    throw;
  } catch (const DatabaseError&) {
    return false;
  }
}

// Whether the insert on its way was stored; false when the back office refused it.
bool stored(BackOffice& banco) {
  try {
    banco.insert_answer();
    return true;
  } catch (const LinkLost&) {
    throw;
  } catch (const DatabaseError&) {
    return false;
  }
}

}  // namespace

void run_batched(LinePass& pass, LineReader& reader, std::size_t size) {
  BackOffice& banco = pass.banco();
  BatchReader batches(reader, size);
  BatchesAhead ahead(banco, batches);
  ahead.send(1);
  while (!ahead.empty()) {
    const Ahead entry = ahead.take();
    BatchFound found;
    const BatchPlan plan = plan_of(banco, entry, found);
    const bool inserting = !plan.coupons.empty() || !plan.items.empty();
    bool whole = plan.exact && (!inserting || send_insert(pass, plan));
    if (whole && inserting) {
      // The next batch's look-ups go behind the insert, so that they find what it stored, and
      // the server has them while the insert's answer is on its way and its lines are shown.
      ahead.drop_sent();
      ahead.send(1);
      whole = stored(banco);
    } else if (whole) {
      ahead.send(batches_ahead(size));
    }
    if (whole) {
      pass.show_stored(entry.batch, plan.decisions);
      continue;
    }
    // Refused, or not to be decided exactly: one statement at a time shows where and why. The
    // look-ups sent ahead would not see the rows it stores: they are sent again.
    banco.drop_answers();
    ahead.forget_sent();
    run_one_at_a_time(pass, entry.batch);
    ahead.send(1);
  }
  batches.rethrow_failure();
}

}  // namespace tarvelo
