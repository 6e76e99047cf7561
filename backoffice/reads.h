// The reads of a reconcile (sync/reconcile.h): one read-only transaction of one snapshot
// (repeatable read), so that a change another session commits meanwhile is seen whole or not at
// all; also behind a pooler, where an open transaction keeps one server connection. The file's
// values are checked and bound as the run binds them (backoffice/number.h), made the column's
// type by the server and compared there; a value that is no such value (a number that is none, a
// fraction for a whole-number column, a date that does not exist) is compared as one that
// differs. Keys that are no number fail as the run's look-up fails.
//
// Every read goes through the ledger (ledger.h) as a read of its own, behind whatever was sent
// before; a batch's comparison can be on its way while the answer of the one before is read.
// Views the back office's session; lives no longer than it.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backoffice/ledger.h"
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

// The batch's items of one coupon number and series as they are bound, a group.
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

// The stored items of a coupon, by its number as compared.
struct NumberedItem {
  std::string numero{};
  StoredItem item{};
};

class Session;

class Reads {
 public:
  explicit Reads(Session& session);
  ~Reads();
  Reads(const Reads&) = delete;
  Reads& operator=(const Reads&) = delete;

  // Begins the transaction, sent behind whatever is on its way without awaiting its answer,
  // which the first answer taken reads first. The statements are built from the columns' types
  // the session knows of the catalog, asked first unless the run's first contact asked them. A
  // closed session is opened first. REQUIRES: no transaction begun, or it ended.
  void begin();

  // A read on its way, and what its answer needs. Going untaken, it is forgotten.
  class Sent {
   public:
    Sent();
    Sent(Sent&&) noexcept;
    Sent& operator=(Sent&&) noexcept;
    ~Sent();

    // Its id in the ledger.
    ReadId read() const;

   private:
    friend class Reads;
    struct Parts;
    std::unique_ptr<Parts> parts_;
  };

  // Each read is sent behind those sent before, and its answer taken by the take_ that goes with
  // it, read then unless it was; what is sent in a transaction may be taken after its end.
  // REQUIRES for take_: `sent` is what the send_ that goes with it gave.
  //
  // A batch's coupons and items against the tables, for the company `company_code`. Throws what
  // binding a key throws, nothing sent.
  Sent send_batch(std::span<const Cupom* const> coupons, std::span<const ItemCupom* const> items,
                  const std::string& company_code);
  ReconcileFound take_batch(Sent sent);
  // The stored coupons of a series in the file's span that the file does not hold, in the
  // order of their numbers.
  Sent send_outside(const SeriesSpan& span);
  std::vector<StoredCoupon> take_outside(Sent sent);
  // The stored items of the coupons of `serie` (as compared) with these numbers.
  Sent send_items_of(const std::string& serie, std::span<const std::string> numbers);
  std::vector<NumberedItem> take_items_of(Sent sent);

  // Commits the transaction, which wrote nothing, behind the reads on their way, whose answers
  // are read and kept.
  void end();
  // Rolls it back, when one was begun and has not ended; nothing when the session went, which
  // took it along.
  void roll_back() noexcept;

 private:
  struct Parts;
  enum class Kind { kBatch, kOutside, kItemsOf };
  // Whether a transaction was begun, has not ended, and its connection is the session's.
  bool on_its_session() const;
  // The reads of the transaction begun. Throws std::logic_error when none is, or its session
  // went.
  Parts& begun();
  // The read `read` on its way, of `kind`.
  Sent on_its_way(ReadId read, Kind kind);
  // Reads the beginning's answer, sent with the first read, unless it was.
  void begun_answered();
  // What `sent` gave of `kind`, taken from the ledger: the answer's first result.
  struct Taken;
  Taken taken(Sent sent, Kind kind);

  Session& session_;
  std::unique_ptr<Parts> parts_;  // from begin() to end() or roll_back()
};

}  // namespace tarvelo
