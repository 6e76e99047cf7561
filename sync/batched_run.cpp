#include "sync/batched_run.h"

#include "backoffice/database_error.h"
#include "sync/batch.h"
#include "sync/one_at_a_time.h"

namespace tarvelo {
namespace {

void run_batch(LinePass& pass, const Batch& batch) {
  BackOffice& banco = pass.banco();
  BatchPlan plan;
  try {
    plan = replay(batch, banco.look_up_batch(coupon_keys(batch), item_keys(batch)));
    if (plan.exact && (!plan.coupons.empty() || !plan.items.empty())) {
      banco.insert_batch(plan.coupons, pass.empresa(), pass.usuario(), plan.items);
    }
  } catch (const LinkLost&) {
    throw;
  } catch (const DatabaseError&) {
    plan.exact = false;  // refused: one statement at a time shows where and why
  }
  if (!plan.exact) return run_one_at_a_time(pass, batch);
  pass.show_stored(batch, plan.decisions);
}

}  // namespace

void run_batched(LinePass& pass, LineReader& reader, std::size_t size) {
  for_each_batch(reader, size, [&pass](const Batch& batch) { run_batch(pass, batch); });
}

}  // namespace tarvelo
