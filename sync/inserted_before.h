// What inserts that a batch's look-ups did not see add to their answer: the one rule that the
// dry run (every batch before, none of it written) and the batched run (the inserts sent after
// a look-up went) follow, each over the rows it keeps. Records are known by their keys as the
// back office compares them: a coupon's as the look-ups give it (CouponFound::compared), an
// item number in its canonical form (number_key).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "backoffice/batch_keys.h"
#include "backoffice/ledger.h"
#include "sync/batch.h"

namespace tarvelo {

// An item number as a number column compares it: its canonical form without the zeros that end
// its fraction ("007.50" and "7.5" are one number); a text that is no number stays as it is.
std::string number_key(std::string_view text);

// Marks the key of an open coupon that only the inserts before insert, which the look-ups could
// not give (CouponFound::open_key): its items go without a key, for the insert to find it.
inline constexpr char kInsertedBefore = '\x1f';

// How the inserts' items are known by their coupon. kCouponRow: under a coupon the tables hold,
// by that row's dcf_numero; under one the inserts store, by its compared key. kComparedKey: by
// the compared key alone, which tells coupons apart as the server does where
// Catalog::coupon_keys_compared_as_texts() holds, also for a coupon whose open row another
// insert inserted after one look-up and before the next.
enum class ItemsUnder { kCouponRow, kComparedKey };

// An item's coupon, as ItemsUnder knows it. `in_tables`: `key` is the dcf_numero of a row.
struct ItemCoupon {
  const std::string& key;
  bool in_tables;
};

// The rows that some inserts store, as a look-up's answer counts them.
class RowsInserted {
 public:
  struct Coupons {
    long rows = 0;
    long open_rows = 0;  // dcf_cancelado null
  };
  // The coupons inserted of this compared key.
  virtual Coupons coupons(const std::string& compared) const = 0;
  // Whether an item of this number (as number_key gives it) is inserted under `coupon`.
  virtual bool has_item(const ItemCoupon& coupon, const std::string& number) const = 0;

 protected:
  ~RowsInserted() = default;
};

// `found`, the tables' answers for `batch` (asked as coupon_keys and item_keys ask, without
// `unasked`), made what they would be had the rows of `before` been inserted before the look-ups:
// their coupons count for the coupons of the same key, their items for the items of the same
// coupon and number. An open coupon that only they insert gets the key kInsertedBefore followed
// by its compared key. With `grouped`, sets it to false when the back office holds two of the
// batch's keys equal that the keys here tell apart, or the other way round: then what `before`
// holds may be missed.
void add_inserted_before(const Batch& batch, BatchFound& found, const RowsInserted& before,
                         ItemsUnder under, const UnaskedItems& unasked = {},
                         bool* grouped = nullptr);

// Each row that `decisions` (a decision each for the first records of `batch`) insert, `found`
// being the answers they were decided from, by the keys RowsInserted knows it by: a coupon by
// its compared key and whether it is open, an item by its coupon and number.
void for_each_row_inserted(const Batch& batch, const BatchFound& found,
                           std::span<const Decision> decisions, ItemsUnder under,
                           const std::function<void(const std::string&, bool)>& coupon,
                           const std::function<void(const ItemCoupon&, std::string)>& item);

// What the batches of a dry run before the current one would have inserted, since nothing of it
// is in the tables for the current batch's look-ups to find; its items are known as
// ItemsUnder::kCouponRow. Holds a few bytes a coupon and an item to insert; lives as long as
// the dry run.
class InsertedBefore : public RowsInserted {
 public:
  // Takes in what `decisions` insert, `found` being the tables' own answers.
  void add(const Batch& batch, const BatchFound& found, std::span<const Decision> decisions);

  Coupons coupons(const std::string& compared) const override;
  bool has_item(const ItemCoupon& coupon, const std::string& number) const override;

 private:
  // The coupons of one key inserted before, and the items inserted under the first open one.
  struct CouponsOfKey {
    long rows = 0;
    long open_rows = 0;
    std::vector<std::int64_t> items;
  };
  // Items inserted before under a coupon of the tables, by its dcf_numero.
  using ItemsUnderRows = std::unordered_map<std::string, std::vector<std::int64_t>>;

  std::unordered_map<std::string, CouponsOfKey> coupons_;  // by compared key
  ItemsUnderRows items_under_rows_;
  std::set<std::string> odd_items_;  // item numbers that are no 64-bit whole number, with coupon
};

// What the inserts of a batched run insert, while a look-up sent before them may be waiting for
// its answer: those sent, by their id in the ledger, and the next one, planned and not yet sent.
class InsertedSince {
 public:
  // Rows of the next insert: what `decisions` insert, `found` being the answers they were
  // decided from; its items known as `under` says, its coupons only with kComparedKey, the one
  // way their keys tell coupons apart.
  void add(const Batch& batch, const BatchFound& found, std::span<const Decision> decisions,
           ItemsUnder under);
  // The next insert went under this id.
  void sent(InsertId insert);
  // The next insert will not go.
  void drop_next() { next_.reset(); }
  // Lets the inserts sent before the oldest look-up that waits go, every one when none waits:
  // no look-up that came before them waits.
  void forget_before(std::optional<LookUpId> oldest);

  // The rows of the inserts sent after `look_up`, and of the next one.
  class After : public RowsInserted {
   public:
    After(const InsertedSince& inserts, LookUpId look_up) : inserts_(inserts), look_up_(look_up) {}
    Coupons coupons(const std::string& compared) const override;
    bool has_item(const ItemCoupon& coupon, const std::string& number) const override;

   private:
    // Each insert's rows that count, until `visit` returns true.
    template <typename Visit>
    bool any(Visit visit) const;

    const InsertedSince& inserts_;
    const LookUpId look_up_;
  };
  After after(LookUpId look_up) const { return After(*this, look_up); }

 private:
  using Coupons = RowsInserted::Coupons;
  struct Rows {
    std::map<std::string, Coupons, std::less<>> coupons;  // by compared key
    std::set<std::pair<std::string, std::string>> items;  // by coupon and number
  };

  std::deque<std::pair<InsertId, Rows>> sent_;  // in the order they went
  std::optional<Rows> next_;
};

}  // namespace tarvelo
