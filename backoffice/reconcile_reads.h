// A reconcile's reads of the back office: one read-only transaction of one snapshot (repeatable
// read), so that a change another session commits meanwhile is seen whole or not at all; also
// behind a pooler, where an open transaction keeps one server connection. The file's values are
// checked and bound as the run binds them (backoffice/number.h), made the column's type by the
// server and compared there; a value that is no such value (a number that is none, a fraction
// for a whole-number column, a date that does not exist) is compared as one that differs. Keys
// that are no number fail as the run's look-up fails. The object reads on the back office's
// session, which must outlive it; it rolls its transaction back when it goes without end().
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backoffice/backoffice.h"
#include "mfd/records.h"

namespace tarvelo {

// Whether `text` is a yyyy-mm-dd date of the calendar, which every date type takes whatever its
// DateStyle.
bool real_date(std::string_view text);

// A value of the file against a stored row's.
struct ValueDifference {
  const char* column;
  std::string in_file{};  // as it was bound, or as the file gives it when it is no such value
  std::string stored{};   // the server's text; empty for NULL
};

// What the tables hold for a coupon of the batch.
struct CouponAnswer {
  std::vector<std::string> keys{};  // dcf_numero of each row of its number and series
  std::string numero{};             // the number and series as the server compares them
  std::string serie{};
  bool has_items = false;                      // its one row has items
  std::vector<ValueDifference> differences{};  // of its one row
};

// A stored item, by the run's key.
struct StoredItem {
  std::string pcf_numero{};
  std::string pcf_item{};
  std::vector<std::string> values{};  // of kItemColumns
  bool operator<(const StoredItem& other) const {
    return pcf_numero != other.pcf_numero ? pcf_numero < other.pcf_numero
                                          : pcf_item < other.pcf_item;
  }
};

// The batch's items of one coupon number and series, as the server holds keys equal.
struct ItemGroup {
  std::string numero{};
  std::string serie{};
  long rows = 0;                    // of that coupon
  long open_rows = 0;               // of them not cancelled
  std::vector<StoredItem> extra{};  // stored under its rows, with a number none of the items has
};

// What the tables hold for an item of the batch.
struct ItemAnswer {
  bool compared = true;             // false for a cancelled item whose number is none
  std::size_t group = 0;            // into ReconcileFound::groups
  std::vector<std::string> keys{};  // "pcf_numero/pcf_item" of each stored item of its number
  std::vector<ValueDifference> differences{};  // of its one stored item
};

struct ReconcileFound {
  std::vector<CouponAnswer> coupons{};  // in the order given
  std::vector<ItemAnswer> items{};
  std::vector<ItemGroup> groups{};
};

// A stored coupon that the file does not hold.
struct StoredCoupon {
  std::string dcf_numero{};
  std::string numero{};
  std::vector<std::string> values{};  // of kCouponColumns
};

// A run of consecutive coupon numbers, as the server compares them.
struct NumberRun {
  long long first;
  long long last;
};

// What the file holds of a series, for the stored coupons it does not hold.
struct SeriesSpan {
  std::string serie{};  // as the server compares it
  long long least = 0;
  long long greatest = 0;
  std::string first_date{};  // yyyy-mm-dd
  std::string last_date{};
  std::span<const NumberRun> numbers;          // between least and greatest
  std::span<const std::string> other_numbers;  // as the server gives them, outside any run
};

class ReconcileReads {
 public:
  // Begins the transaction and reads the columns' types, in one round trip.
  explicit ReconcileReads(BackOffice& banco);
  ~ReconcileReads();
  ReconcileReads(const ReconcileReads&) = delete;
  ReconcileReads& operator=(const ReconcileReads&) = delete;

  // A batch's coupons and items against the tables, for the company `empresa`: sent behind
  // those sent before; each answer() reads the oldest. Throws what binding a key throws.
  void send(std::span<const Cupom* const> coupons, std::span<const ItemCupom* const> items,
            const std::string& empresa);
  ReconcileFound answer();

  // The stored coupons of a series in the file's span that the file does not hold, in the
  // order of their numbers.
  std::vector<StoredCoupon> outside(const SeriesSpan& span);
  // The stored items of the coupons of `serie` (as compared) with these numbers.
  struct NumberedItem {
    std::string numero;
    StoredItem item;
  };
  std::vector<NumberedItem> items_of(const std::string& serie,
                                     std::span<const std::string> numbers);

  // Commits the transaction, which wrote nothing.
  void end();

 private:
  struct Parts;
  BackOffice& banco_;
  std::unique_ptr<Parts> parts_;
};

}  // namespace tarvelo
