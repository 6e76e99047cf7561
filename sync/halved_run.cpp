#include "sync/halved_run.h"

#include <vector>

#include "sync/attempt.h"
#include "sync/one_at_a_time.h"

namespace tarvelo {
namespace {

// The batch looked up, replayed and inserted as one, its lines shown once it was committed;
// Step::kRefused also when it cannot be decided exactly.
Step try_whole(LinePass& pass, const Batch& batch) {
  Batches& batches = pass.batches();
  BatchFound found;
  BatchPlan plan;
  const Step step = attempt([&] {
    found = batches.look_up_batch(coupon_keys(batch), item_keys(batch));
    plan = replay(batch, found);
    if (plan.exact && (!plan.coupons.empty() || !plan.items.empty())) {
      batches.insert_batch(plan.coupons, pass.company_code(), pass.user_code(), plan.items,
                           plan.open_keys);
    }
  });
  if (step != Step::kDone) return step;
  if (!plan.exact) return Step::kRefused;
  const LinePass::Committed committed{batch, plan.decisions};
  pass.show_committed(std::span(&committed, 1));
  return Step::kDone;
}

}  // namespace

void run_halved(LinePass& pass, const Batch& batch) {
  if (batch.records() <= 1) return run_one_at_a_time(pass, batch);
  const auto [first, second] = split(batch, batch.records() / 2);
  for (const Batch* half : {&first, &second}) {
    switch (try_whole(pass, *half)) {
      case Step::kDone:
        break;
      case Step::kTimedOut:
        run_halved(pass, *half);
        break;
      case Step::kRefused:
        run_one_at_a_time(pass, *half);
        break;
    }
  }
}

}  // namespace tarvelo
