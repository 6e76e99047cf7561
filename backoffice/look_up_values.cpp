#include "backoffice/look_up_values.h"

#include <functional>
#include <numeric>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "backoffice/batch_statements.h"
#include "backoffice/database_error.h"
#include "backoffice/session.h"
#include "backoffice/statements.h"
#include "backoffice/text_array.h"

namespace tarvelo {
namespace {

// A batch's coupon keys each once, by their texts: the server has one row to find for each, and
// the batch's records share them (every item names its coupon's).
struct DistinctKeys {
  struct Hash {
    std::size_t operator()(const std::pair<std::string_view, std::string_view>& key) const {
      const std::hash<std::string_view> hash;
      return hash(key.first) * 31 + hash(key.second);
    }
  };
  // The position of `key` among the distinct keys, added when it is new.
  std::size_t of(const CouponKey& key) {
    const auto [found, added] = positions.try_emplace({key.number, key.series}, keys.size());
    if (added) keys.push_back(key);
    return found->second;
  }
  std::unordered_map<std::pair<std::string_view, std::string_view>, std::size_t, Hash> positions;
  std::vector<CouponKey> keys;
};

[[noreturn]] void misplaced() { throw DatabaseError("the server misplaced a key"); }

// The answer's rows as they are read, in no order, each gone to its key's place. Items and item
// numbers without a row have the answer of most: found when their coupon has items, the first
// of its number, stored as given.
class AnswerRows {
 public:
  AnswerRows(const Result& rows, const LookUpShape& shape)
      : rows_(rows),
        shape_(shape),
        distinct_(shape.first_given.size()),
        has_items_(shape.keys, false),
        missing_(shape.number_of.size(), false),
        same_number_(shape.first_item.size()),
        number_kept_(shape.first_item.size(), true) {
    std::iota(same_number_.begin(), same_number_.end(), std::size_t{0});
  }

  void read(int row) {
    const std::string kind = text(row, LookUpColumn::kKind);
    const std::size_t place = place_of(row, LookUpColumn::kPlace);
    if (kind == kind_of(LookUpRow::kCoupon)) return coupon(row, place);
    if (kind == kind_of(LookUpRow::kMissingItem)) {
      if (place >= missing_.size()) misplaced();
      missing_[place] = true;
      return;
    }
    const std::size_t same_as = place_of(row, LookUpColumn::kSameAs);
    if (place >= same_number_.size() || same_as > place) misplaced();
    same_number_[place] = same_as;
    number_kept_[place] = text(row, LookUpColumn::kKeepsForm) == "t";
  }

  BatchFound found() const {
    BatchFound found;
    found.coupons.reserve(shape_.distinct_of.size());
    for (const std::size_t d : shape_.distinct_of) {
      if (!distinct_[d]) throw DatabaseError("the server did not answer every key");
      found.coupons.push_back(*distinct_[d]);
    }
    found.items.reserve(missing_.size());
    for (std::size_t i = 0; i < missing_.size(); ++i) {
      const std::size_t number = shape_.number_of[i];
      const bool stored = has_items_[shape_.coupon_of[i]] && !missing_[i];
      // Numbers come in the order of their first items: the first of those the server holds
      // equal has the first item of them all.
      found.items.push_back(
          {shape_.first_item[same_number_[number]], number_kept_[number], stored ? 1L : 0L});
    }
    return found;
  }

 private:
  std::string text(int row, LookUpColumn column) const {
    return rows_.text(row, position_of(column));
  }
  // The position in the batch of a row's ordinal, counted from 1.
  std::size_t place_of(int row, LookUpColumn column) const {
    const long ordinal = rows_.number(row, position_of(column));
    if (ordinal < 1) {
      throw DatabaseError("the server gave \"" + text(row, column) + "\" where a position belongs");
    }
    return static_cast<std::size_t>(ordinal - 1);
  }

  void coupon(int row, std::size_t place) {
    if (place >= has_items_.size()) misplaced();
    has_items_[place] = text(row, LookUpColumn::kHasItems) == "t";
    // The keys only items gave come last; no coupon key asks for them.
    if (place >= distinct_.size()) return;
    const std::size_t same_as = place_of(row, LookUpColumn::kSameAs);
    if (same_as >= shape_.first_given.size()) misplaced();
    distinct_[place] =
        CouponFound{.same_as = shape_.first_given[same_as],
                    .keeps_form = text(row, LookUpColumn::kKeepsForm) == "t",
                    .rows = rows_.number(row, position_of(LookUpColumn::kRows)),
                    .open_rows = rows_.number(row, position_of(LookUpColumn::kOpenRows)),
                    .open_key = text(row, LookUpColumn::kOpenKey),
                    .compared = text(row, LookUpColumn::kCompared)};
  }

  const Result& rows_;
  const LookUpShape& shape_;
  std::vector<std::optional<CouponFound>> distinct_;
  std::vector<bool> has_items_;
  std::vector<bool> missing_;
  std::vector<std::size_t> same_number_;
  std::vector<bool> number_kept_;
};

}  // namespace

std::array<std::string, 5> look_up_values(Session& session, std::span<const CouponKey> coupons,
                                          std::span<const ItemKey> items, LookUpShape& shape) {
  DistinctKeys distinct;
  for (std::size_t i = 0; i < coupons.size(); ++i) {
    const std::size_t d = distinct.of(coupons[i]);
    if (d == shape.first_given.size()) shape.first_given.push_back(i);
    shape.distinct_of.push_back(d);
  }
  // Each item number once, as each coupon key: a batch's items mostly share a few numbers.
  std::vector<TextArray> item_arrays(3);
  std::unordered_map<std::string_view, std::size_t> numbers;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ItemKey& key = items[i];
    const auto [number, added] = numbers.try_emplace(key.item, numbers.size());
    if (added) {
      item_arrays[2].add(session.bound(kNumeroItem[1], key.item));
      shape.first_item.push_back(i);
    }
    shape.number_of.push_back(number->second);
    shape.coupon_of.push_back(distinct.of({key.number, key.series}));
    item_arrays[0].add(std::to_string(shape.coupon_of.back() + 1));
    item_arrays[1].add(std::to_string(number->second + 1));
  }
  shape.keys = distinct.keys.size();
  std::vector<TextArray> coupon_arrays(2);
  for (const CouponKey& key : distinct.keys) {
    coupon_arrays[0].add(session.bound(kCupomSerie[0], key.number));
    coupon_arrays[1].add(key.series);
  }
  return {coupon_arrays[0].take(), coupon_arrays[1].take(), item_arrays[0].take(),
          item_arrays[1].take(), item_arrays[2].take()};
}

BatchFound found_of(const Result& rows, const LookUpShape& shape) {
  AnswerRows answer(rows, shape);
  for (int row = 0; row < rows.rows(); ++row) answer.read(row);
  return answer.found();
}

}  // namespace tarvelo
