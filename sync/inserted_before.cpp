#include "sync/inserted_before.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "backoffice/number.h"

namespace tarvelo {
namespace {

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
  bool agrees(std::size_t same_as, const std::string& key) {
    const auto [by_position, new_position] = keys_.try_emplace(same_as, key);
    const auto [by_key, new_key] = positions_.try_emplace(key, same_as);
    return by_position->second == key && by_key->second == same_as;
  }

 private:
  std::unordered_map<std::size_t, std::string> keys_;
  std::unordered_map<std::string, std::size_t> positions_;
};

// The prefix that tells a coupon inserted before from a dcf_numero, which is digits.
constexpr char kInsertedBefore = '\x1f';

}  // namespace

std::string number_key(std::string_view text) {
  std::optional<std::string> canonical = canonical_number(text);
  if (!canonical) return std::string(text);
  if (canonical->find('.') != std::string::npos) {
    while (canonical->back() == '0') canonical->pop_back();
    if (canonical->back() == '.') canonical->pop_back();
  }
  return *canonical;
}

BatchFound InsertedBefore::added_to(const Batch& batch, const BatchFound& found,
                                    const UnaskedItems& unasked, bool& grouped) const {
  BatchFound result = found;
  if (found.coupons.size() != batch.records()) return result;  // the replay says so
  Grouping coupon_groups;
  Grouping item_groups;
  std::size_t position = 0;
  std::size_t asked = 0;
  for (const Batch::Line& line : batch.lines) {
    if (line.kind == Batch::Kind::kOther) continue;
    CouponFound& coupon = result.coupons[position++];
    const std::string key = coupon.compared;
    if (!coupon_groups.agrees(coupon.same_as, key)) grouped = false;
    const long tables_open = coupon.open_rows;
    if (const auto before = coupons_.find(key); before != coupons_.end()) {
      coupon.rows += before->second.rows;
      coupon.open_rows += before->second.open_rows;
      if (tables_open == 0 && before->second.open_rows > 0) coupon.open_key = kInsertedBefore + key;
    }
    if (line.kind != Batch::Kind::kItem) continue;
    const ItemCupom& item = batch.items[line.record];
    if (!open_item(item) || unasked.contains(line.record)) continue;
    if (asked == result.items.size()) return result;  // the replay says so
    ItemFound& item_found = result.items[asked++];
    if (!item_groups.agrees(item_found.same_as, number_key(item.num_item))) grouped = false;
    if (coupon.open_rows != 1) continue;  // no item of it is looked at
    if (tables_open == 1) {
      if (has_item(coupon.open_key, true, item.num_item)) ++item_found.rows;
    } else {
      item_found.rows = has_item(key, false, item.num_item) ? 1 : 0;
    }
  }
  return result;
}

void InsertedBefore::add(const Batch& batch, const BatchFound& found,
                         std::span<const Decision> decisions) {
  for_each_inserted(
      batch, found, decisions,
      [this](const CouponFound& coupon, const Cupom& cupom) {
        Coupons& inserted = coupons_[coupon.compared];
        ++inserted.rows;
        if (!is_cancelled(cupom)) ++inserted.open_rows;
      },
      [this](const CouponFound& coupon, const ItemCupom& item) {
        // Under the tables' one open coupon, or else under the first one inserted before.
        const bool stored = coupon.open_rows > 0;
        add_item(stored ? coupon.open_key : coupon.compared, stored, item.num_item);
      });
}

bool InsertedBefore::has_item(const std::string& coupon, bool stored,
                              const std::string& num_item) const {
  const std::string key = number_key(num_item);
  const std::optional<std::int64_t> number = whole_number_of(key);
  if (!number) return odd_items_.contains((stored ? "S" : "I") + coupon + '\x1f' + key);
  const std::vector<std::int64_t>* items = nullptr;
  if (stored) {
    const auto found = stored_items_.find(coupon);
    if (found != stored_items_.end()) items = &found->second;
  } else {
    const auto found = coupons_.find(coupon);
    if (found != coupons_.end()) items = &found->second.items;
  }
  return items != nullptr && std::find(items->begin(), items->end(), *number) != items->end();
}

void InsertedBefore::add_item(const std::string& coupon, bool stored, const std::string& num_item) {
  const std::string key = number_key(num_item);
  const std::optional<std::int64_t> number = whole_number_of(key);
  if (!number) {
    odd_items_.insert((stored ? "S" : "I") + coupon + '\x1f' + key);
  } else if (stored) {
    stored_items_[coupon].push_back(*number);
  } else {
    coupons_[coupon].items.push_back(*number);
  }
}

}  // namespace tarvelo
