// What a coupon or item record comes to, decided from what the tables hold and what the run
// has inserted before it. Pure functions, the one statement of the rules that every way of
// running (one statement at a time, batched, dry) follows; they differ only in how they fetch
// the figures and how they write what was decided.
#pragma once

#include <optional>

#include "mfd/records.h"

namespace tarvelo {

enum class Decision {
  kCouponStored,
  kCouponInserted,
  kItemStored,
  kItemInserted,
  kItemCancelled,          // its own flag is not "N"
  kItemCouponCancelled,    // its coupon is stored, only cancelled
  kItemCouponNotStored,    // no row and no earlier record has its coupon
  kItemCouponStoredTwice,  // more than one open coupon of its number and series
  // The back office took the insert and kept no row: a trigger or rule of its own dropped it.
  kCouponDropped,
  kItemDropped,
};

// A coupon is inserted unless a row of its number and series, cancelled or not, is there:
// `rows` counts those the tables hold and those the run has inserted.
inline Decision coupon_decision(long rows) {
  return rows > 0 ? Decision::kCouponStored : Decision::kCouponInserted;
}

// Whether an item is looked up at all: its own flag is "N".
inline bool open_item(const ItemCupom& item) { return item.cancelado == "N"; }

// Why an item is left out before its own look-up, or nothing when it goes on to be looked up
// under its coupon's one open row. `open_rows` counts the open rows of its coupon's number and
// series (stored and inserted by the run); `rows()` all of them, asked only when no row is open.
template <typename AllRows>
std::optional<Decision> item_left_out(const ItemCupom& item, long open_rows, AllRows rows) {
  if (!open_item(item)) return Decision::kItemCancelled;
  if (open_rows > 1) return Decision::kItemCouponStoredTwice;
  if (open_rows == 0) {
    return rows() > 0 ? Decision::kItemCouponCancelled : Decision::kItemCouponNotStored;
  }
  return std::nullopt;
}

// An item under its coupon's one open row is inserted unless that row has an item of its number
// already: `item_rows` counts them, stored and inserted by the run.
inline Decision item_decision(long item_rows) {
  return item_rows > 0 ? Decision::kItemStored : Decision::kItemInserted;
}

// What an insert decided by the rules above came to, from the rows the server says it added.
inline Decision as_added(Decision decision, long rows_added) {
  if (rows_added > 0) return decision;
  if (decision == Decision::kCouponInserted) return Decision::kCouponDropped;
  if (decision == Decision::kItemInserted) return Decision::kItemDropped;
  return decision;
}

}  // namespace tarvelo
