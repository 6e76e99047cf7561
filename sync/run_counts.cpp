#include "sync/run_counts.h"

namespace tarvelo {

void RunCounts::add(Decision decision) {
  switch (decision) {
    case Decision::kCouponStored:
      ++coupons_stored;
      return;
    case Decision::kCouponInserted:
      ++coupons_inserted;
      return;
    case Decision::kItemStored:
      ++items_stored;
      return;
    case Decision::kItemInserted:
      ++items_inserted;
      return;
    case Decision::kItemCancelled:
      ++items_cancelled;
      return;
    case Decision::kItemCouponCancelled:
      ++items_coupon_cancelled;
      return;
    case Decision::kItemCouponNotStored:
      ++items_coupon_not_stored;
      return;
    case Decision::kItemCouponStoredTwice:
      ++items_coupon_stored_twice;
      return;
    case Decision::kCouponDropped:
      ++coupons_dropped;
      return;
    case Decision::kItemDropped:
      ++items_dropped;
      return;
  }
}

}  // namespace tarvelo
