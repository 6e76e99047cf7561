#include "sync/inserted_before.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "backoffice/number.h"

namespace tarvelo {
namespace {

// The whole text must parse: "7.5" stops at the point and a number beyond 64 bits overflows, so
// both give nothing.
std::optional<std::int64_t> whole_number_of(const std::string& key) {
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), number);
  if (error != std::errc() || end != key.data() + key.size()) return std::nullopt;
  return number;
}

// Whether two ways of grouping keys agree: the back office's (by position of the first equal
// key) and ours (by key text).
class Grouping {
 public:
  // Each map keeps the first pairing it saw. After (0, "a"), the pair (0, "b") fails on the first
  // map and (3, "a") on the second.
  bool agrees(std::size_t same_as, const std::string& key) {
    const auto [by_position, new_position] = keys_.try_emplace(same_as, key);
    const auto [by_key, new_key] = positions_.try_emplace(key, same_as);
    return by_position->second == key && by_key->second == same_as;
  }

 private:
  std::unordered_map<std::size_t, std::string> keys_;
  std::unordered_map<std::string, std::size_t> positions_;
};

// The coupon of an item, as `under` knows it; `in_tables` when the look-ups found its one open
// row in the tables.
ItemCoupon coupon_of(const CouponFound& coupon, bool in_tables, ItemsUnder under) {
  if (under == ItemsUnder::kComparedKey || !in_tables) return {coupon.compared, false};
  return {coupon.open_key, true};
}

}  // namespace

std::string number_key(std::string_view text) {
  std::optional<std::string> canonical = canonical_number(text);
  if (!canonical) return std::string(text);
  // Without a point the zeros belong to the value: "100" stays, while "7.00" loses its zeros and
  // then its point.
  if (canonical->find('.') != std::string::npos) {
    while (canonical->back() == '0') canonical->pop_back();
    if (canonical->back() == '.') canonical->pop_back();
  }
  return *canonical;
}

void add_inserted_before(const Batch& batch, BatchFound& found, const RowsInserted& before,
                         ItemsUnder under, const UnaskedItems& unasked, bool* grouped) {
  if (found.coupons.size() != batch.records()) return;  // the replay says so
  std::optional<Grouping> coupon_groups;
  std::optional<Grouping> item_groups;
  if (grouped != nullptr) {
    coupon_groups.emplace();
    item_groups.emplace();
  }
  std::size_t record = 0;
  std::size_t asked = 0;
  for (const Batch::Line& line : batch.lines) {
    if (line.kind == Batch::Kind::kOther) continue;
    CouponFound& coupon = found.coupons[record++];
    if (coupon_groups && !coupon_groups->agrees(coupon.same_as, coupon.compared)) *grouped = false;
    const long tables_open = coupon.open_rows;
    const RowsInserted::Coupons inserted = before.coupons(coupon.compared);
    coupon.rows += inserted.rows;
    coupon.open_rows += inserted.open_rows;
    if (tables_open == 0 && coupon.open_rows > 0)
      coupon.open_key = kInsertedBefore + coupon.compared;
    if (line.kind != Batch::Kind::kItem) continue;
    const ItemCupom& item = batch.items[line.record];
    if (!open_item(item) || unasked.contains(line.record)) continue;
    if (asked == found.items.size()) return;  // the replay says so
    ItemFound& item_found = found.items[asked++];
    std::string number;
    if (item_groups) {
      number = number_key(item.num_item);
      if (!item_groups->agrees(item_found.same_as, number)) *grouped = false;
    }
    if (coupon.open_rows != 1) continue;  // no item of it is looked at
    if (!item_groups) number = number_key(item.num_item);
    const bool in_tables = tables_open == 1;
    const long rows = before.has_item(coupon_of(coupon, in_tables, under), number) ? 1 : 0;
    item_found.rows = in_tables ? item_found.rows + rows : rows;
  }
}

void for_each_row_inserted(const Batch& batch, const BatchFound& found,
                           std::span<const Decision> decisions, ItemsUnder under,
                           const std::function<void(const std::string&, bool)>& coupon,
                           const std::function<void(const ItemCoupon&, std::string)>& item) {
  for_each_inserted(
      batch, found, decisions,
      [&coupon](const CouponFound& found_coupon, const Cupom& cupom) {
        coupon(found_coupon.compared, !is_cancelled(cupom));
      },
      [&item, under](const CouponFound& found_coupon, const ItemCupom& inserted) {
        // Under the tables' one open coupon, or else under one that inserts insert.
        const bool in_tables =
            !found_coupon.open_key.empty() && found_coupon.open_key.front() != kInsertedBefore;
        item(coupon_of(found_coupon, in_tables, under), number_key(inserted.num_item));
      });
}

void InsertedBefore::add(const Batch& batch, const BatchFound& found,
                         std::span<const Decision> decisions) {
  for_each_row_inserted(
      batch, found, decisions, ItemsUnder::kCouponRow,
      [this](const std::string& compared, bool open) {
        CouponsOfKey& inserted = coupons_[compared];
        ++inserted.rows;
        if (open) ++inserted.open_rows;
      },
      [this](const ItemCoupon& coupon, std::string number) {
        const std::optional<std::int64_t> whole = whole_number_of(number);
        if (!whole) {
          odd_items_.insert((coupon.in_tables ? "S" : "I") + coupon.key + '\x1f' + number);
        } else if (coupon.in_tables) {
          items_under_rows_[coupon.key].push_back(*whole);
        } else {
          coupons_[coupon.key].items.push_back(*whole);
        }
      });
}

RowsInserted::Coupons InsertedBefore::coupons(const std::string& compared) const {
  const auto found = coupons_.find(compared);
  if (found == coupons_.end()) return {};
  return {found->second.rows, found->second.open_rows};
}

bool InsertedBefore::has_item(const ItemCoupon& coupon, const std::string& number) const {
  const std::optional<std::int64_t> whole = whole_number_of(number);
  if (!whole)
    return odd_items_.contains((coupon.in_tables ? "S" : "I") + coupon.key + '\x1f' + number);
  const std::vector<std::int64_t>* items = nullptr;
  if (coupon.in_tables) {
    const auto found = items_under_rows_.find(coupon.key);
    if (found != items_under_rows_.end()) items = &found->second;
  } else {
    const auto found = coupons_.find(coupon.key);
    if (found != coupons_.end()) items = &found->second.items;
  }
  return items != nullptr && std::find(items->begin(), items->end(), *whole) != items->end();
}

void InsertedSince::add(const Batch& batch, const BatchFound& found,
                        std::span<const Decision> decisions, ItemsUnder under) {
  Rows& rows = next_ ? *next_ : next_.emplace();
  for_each_row_inserted(
      batch, found, decisions, under,
      [&rows, under](const std::string& compared, bool open) {
        if (under != ItemsUnder::kComparedKey) return;
        Coupons& inserted = rows.coupons[compared];
        ++inserted.rows;
        if (open) ++inserted.open_rows;
      },
      [&rows](const ItemCoupon& coupon, std::string number) {
        rows.items.emplace(coupon.key, std::move(number));
      });
}

void InsertedSince::sent(InsertId insert) {
  if (!next_) return;
  sent_.emplace_back(insert, std::move(*next_));
  next_.reset();
}

void InsertedSince::forget_before(std::optional<LookUpId> oldest) {
  while (!sent_.empty() && (!oldest || sent_.front().first.number < oldest->number)) {
    sent_.pop_front();
  }
}

template <typename Visit>
bool InsertedSince::After::any(Visit visit) const {
  for (const auto& [insert, rows] : inserts_.sent_) {
    if (insert.number > look_up_.number && visit(rows)) return true;
  }
  return inserts_.next_ && visit(*inserts_.next_);
}

RowsInserted::Coupons InsertedSince::After::coupons(const std::string& compared) const {
  Coupons all;
  any([&](const Rows& rows) {
    if (const auto found = rows.coupons.find(compared); found != rows.coupons.end()) {
      all.rows += found->second.rows;
      all.open_rows += found->second.open_rows;
    }
    return false;
  });
  return all;
}

bool InsertedSince::After::has_item(const ItemCoupon& coupon, const std::string& number) const {
  // The key of a row (digits) and a compared key (with character 31) never meet.
  const std::pair<std::string, std::string> key{coupon.key, number};
  return any([&](const Rows& rows) { return rows.items.contains(key); });
}

}  // namespace tarvelo
