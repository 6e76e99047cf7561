#include "sync/batched_run.h"

#include "backoffice/database_error.h"
#include "sync/batch.h"
#include "sync/one_at_a_time.h"

namespace tarvelo {
namespace {

// Where a batch's look-ups stand.
enum class LookUp {
  kSent,     // on their way
  kNone,     // the batch has no record to look up
  kRefused,  // a key was refused before anything was sent
};

LookUp send_look_up(BackOffice& banco, const Batch& batch) {
  if (batch.records() == 0) return LookUp::kNone;
  try {
    banco.send_look_up(coupon_keys(batch), item_keys(batch));
    return LookUp::kSent;
  } catch (const LinkLost&) {
    throw;
  } catch (const DatabaseError&) {
    return LookUp::kRefused;
  }
}

// A batch's plan from its look-ups' answer; not exact when they were refused.
BatchPlan plan_of(BackOffice& banco, const Batch& batch, LookUp look_up, BatchFound& found) {
  BatchPlan plan;
  plan.exact = false;
  if (look_up == LookUp::kRefused) return plan;
  try {
    if (look_up == LookUp::kSent) found = banco.look_up_answer();
    return replay(batch, found);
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
  Batch batch;
  Batch next;
  bool more = batches.next(batch);
  LookUp look_up = more ? send_look_up(banco, batch) : LookUp::kNone;
  while (more) {
    BatchFound found;
    const BatchPlan plan = plan_of(banco, batch, look_up, found);
    const bool inserting = !plan.coupons.empty() || !plan.items.empty();
    bool whole = plan.exact && (!inserting || send_insert(pass, plan));
    // The next batch is read and its look-ups sent behind the insert, so that the server has
    // them while this batch's answer is on its way and its lines are shown; it finds the rows
    // the insert stored.
    LookUp next_look_up = LookUp::kNone;
    bool next_sent = false;
    if (whole) {
      more = batches.next(next);
      if (more) next_look_up = send_look_up(banco, next);
      next_sent = more;
      if (inserting) whole = stored(banco);
    }
    if (whole) {
      pass.show_stored(batch, plan.decisions);
    } else {
      // Refused, or not to be decided exactly: one statement at a time shows where and why. A
      // look-up sent behind would not see the rows it stores: it is sent again.
      banco.drop_answers();
      run_one_at_a_time(pass, batch);
      if (!next_sent) more = batches.next(next);
      next_look_up = more ? send_look_up(banco, next) : LookUp::kNone;
    }
    std::swap(batch, next);
    look_up = next_look_up;
  }
  batches.rethrow_failure();
}

}  // namespace tarvelo
