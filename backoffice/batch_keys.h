// The keys of a batch's look-ups, and what the tables hold for them, as Batches::look_up_batch
// takes and gives them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo {

// The keys of a batch's look-ups, viewing the texts of its records.
struct CouponKey {
  std::string_view number;
  std::string_view series;
};
struct ItemKey {
  std::string_view number;  // the coupon's number and series
  std::string_view series;
  std::string_view item;  // the item's number
};

// What the tables hold for one coupon key of a batch.
struct CouponFound {
  std::size_t same_as = 0;  // position of the batch's first key that the server holds equal
  bool keeps_form = true;   // the key stored is found by itself (no rounding, no cut)
  long rows = 0;            // as consulta_doc counts them
  long open_rows = 0;       // as consulta_doc_aberto counts them
  std::string open_key;     // dcf_numero of an open row, when there is one
  std::string compared{};   // the number and series as the server compares them, in one text
};
// What the tables hold for one item key of a batch.
struct ItemFound {
  std::size_t same_as = 0;  // position of the batch's first item number the server holds equal
  bool keeps_form = true;
  long rows = 0;  // 1 when the coupon's one open row has an item of this number; else 0
};
struct BatchFound {
  std::vector<CouponFound> coupons;
  std::vector<ItemFound> items;
};

}  // namespace tarvelo
