// What a reconcile finds where the back office does not hold what the file says, under the run's
// keys: a coupon by its number and series, an item by its coupon and its number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo {

enum class DifferenceKind : std::uint8_t {
  kCouponMissing,      // a coupon of the file that no row has: a run would insert it
  kCouponDiffers,      // its one row holds another value in a column
  kCouponNotInFile,    // a row of the series within the file's span that the file does not hold
  kCouponStoredTwice,  // two or more rows have its number and series
  kItemMissing,        // an item of the file not stored, which a run would not leave out by its
                       // own flag nor for its coupon's being stored cancelled
  kItemDiffers,        // its one stored item holds another value in a column
  kItemNotInFile,      // a stored item of a coupon of the file whose number the file does not have
  kItemStoredTwice,    // two or more stored items of its number under its coupon's rows
};
inline constexpr std::size_t kDifferenceKinds = 8;

// The kinds in their order, by the names the report, the lines and the CSV use.
inline constexpr std::array<std::string_view, kDifferenceKinds> kDifferenceNames{
    "coupon_missing", "coupon_differs", "coupon_not_in_file", "coupon_stored_twice",
    "item_missing",   "item_differs",   "item_not_in_file",   "item_stored_twice"};

inline std::string_view name_of(DifferenceKind kind) {
  return kDifferenceNames[static_cast<std::size_t>(kind)];
}

// Of a missing item: what a run would do with it.
enum class MissingItemReason : std::uint8_t {
  kNone,               // not a missing item
  kWouldInsert,        // its coupon has one open row
  kCouponNotStored,    // no row has its coupon's number and series
  kCouponStoredTwice,  // two or more open rows have them
};
inline std::string_view name_of(MissingItemReason reason) {
  switch (reason) {
    case MissingItemReason::kWouldInsert:
      return "would_be_inserted";
    case MissingItemReason::kCouponNotStored:
      return "coupon_not_stored";
    case MissingItemReason::kCouponStoredTwice:
      return "coupon_stored_twice";
    case MissingItemReason::kNone:
      break;
  }
  return "";
}

struct Difference {
  DifferenceKind kind = DifferenceKind::kCouponMissing;
  std::int64_t line = 0;  // of the file, from 1; 0 for a stored row the file does not hold
  std::string serie{};    // as the file gives it; as the server compares it for a stored row
  std::string cupom{};    // the coupon's number, likewise
  std::string item{};     // the item's number, for an item
  std::string column{};   // the column, for a value that differs
  std::string in_file{};  // the file's value there
  std::string stored{};   // the row's value there
  // The stored rows' keys: dcf_numero of coupons, "pcf_numero/pcf_item" of items.
  std::vector<std::string> keys{};
  MissingItemReason reason = MissingItemReason::kNone;
  // Of a stored row the file does not hold: its values by column.
  std::vector<std::pair<std::string, std::string>> values{};
};

// What a reconcile read and found, as it goes.
struct ReconcileCounts {
  std::int64_t lines = 0;  // handled, of any record type
  std::int64_t coupons = 0;
  std::int64_t items = 0;
  std::array<std::int64_t, kDifferenceKinds> by_kind{};
  std::map<std::string, std::int64_t> columns{};  // values that differ, by column
  bool read_to_end = false;

  void add(const Difference& difference) {
    ++by_kind[static_cast<std::size_t>(difference.kind)];
    if (!difference.column.empty()) ++columns[difference.column];
  }
  std::int64_t differences() const {
    std::int64_t total = 0;
    for (const std::int64_t n : by_kind) total += n;
    return total;
  }
};

}  // namespace tarvelo
