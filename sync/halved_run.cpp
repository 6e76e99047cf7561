#include "sync/halved_run.h"

#include <vector>

#include "backoffice/database_error.h"
#include "sync/one_at_a_time.h"

namespace tarvelo {
namespace {

// What became of a batch tried whole.
enum class Tried { kStored, kTimedOut, kRefused };

Tried try_whole(LinePass& pass, const Batch& batch) {
  BackOffice& banco = pass.banco();
  try {
    const BatchFound found = banco.look_up_batch(coupon_keys(batch), item_keys(batch));
    const BatchPlan plan = replay(batch, found);
    if (!plan.exact) return Tried::kRefused;
    if (!plan.coupons.empty() || !plan.items.empty()) {
      banco.insert_batch(plan.coupons, pass.empresa(), pass.usuario(), plan.items, plan.chaves);
    }
    const LinePass::Stored stored{batch, plan.decisions};
    pass.show_stored(std::span(&stored, 1));
    return Tried::kStored;
  } catch (const LinkLost&) {
    throw;
  } catch (const StatementTimedOut&) {
    return Tried::kTimedOut;
  } catch (const DatabaseError&) {
    return Tried::kRefused;
  }
}

}  // namespace

void run_halved(LinePass& pass, const Batch& batch) {
  if (batch.records() <= 1) return run_one_at_a_time(pass, batch);
  const auto [first, second] = split(batch, batch.records() / 2);
  for (const Batch* half : {&first, &second}) {
    switch (try_whole(pass, *half)) {
      case Tried::kStored:
        break;
      case Tried::kTimedOut:
        run_halved(pass, *half);
        break;
      case Tried::kRefused:
        run_one_at_a_time(pass, *half);
        break;
    }
  }
}

}  // namespace tarvelo
