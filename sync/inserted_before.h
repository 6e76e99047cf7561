// What the batches of a dry run before the current one would have inserted, since nothing of it
// is in the tables for the current batch's look-ups to find. Records are known by their keys as
// the back office compares them: a coupon's as the look-ups give it, an item number in its
// canonical form.
// Holds a few bytes a coupon and an item to insert; lives as long as the dry run.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backoffice/backoffice.h"
#include "sync/batch.h"

namespace tarvelo {

// An item number as a number column compares it: its canonical form without the zeros that end
// its fraction ("007.50" and "7.5" are one number); a text that is no number stays as it is.
std::string number_key(std::string_view text);

class InsertedBefore {
 public:
  // The tables' answers `found` for `batch` (asked as coupon_keys and item_keys ask, without
  // `unasked`) as they would be had the earlier batches inserted their records. Sets `grouped`
  // to false when the back office holds two of the batch's keys equal that the keys here tell
  // apart, or the other way round: then what earlier batches inserted may be missed.
  BatchFound added_to(const Batch& batch, const BatchFound& found, const UnaskedItems& unasked,
                      bool& grouped) const;

  // Takes in what `decisions` (a decision each for the first records of `batch`) insert, `found`
  // being the tables' own answers, as given to added_to.
  void add(const Batch& batch, const BatchFound& found, std::span<const Decision> decisions);

 private:
  // The coupons of one key inserted before, and the items inserted under the first open one.
  struct Coupons {
    long rows = 0;
    long open_rows = 0;
    std::vector<std::int64_t> items;
  };
  // Items inserted before under a coupon of the tables, by its dcf_numero.
  using StoredItems = std::unordered_map<std::string, std::vector<std::int64_t>>;

  bool has_item(const std::string& coupon, bool stored, const std::string& num_item) const;
  void add_item(const std::string& coupon, bool stored, const std::string& num_item);

  std::unordered_map<std::string, Coupons> coupons_;  // by coupon key
  StoredItems stored_items_;
  std::set<std::string> odd_items_;  // item numbers that are no 64-bit whole number, with coupon
};

}  // namespace tarvelo
