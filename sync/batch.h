// A batch of the line pass: its lines in file order, the coupons and items decoded from them,
// and what the back office's answers make of each record. Lives until the batch is shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backoffice/batch_keys.h"
#include "mfd/records.h"
#include "sync/line_reader.h"
#include "sync/record_rules.h"

namespace tarvelo {

struct Batch {
  enum class Kind : std::uint8_t { kOther, kCoupon, kItem };
  // Eight bytes a line: a batch of records far apart holds many lines.
  struct Line {
    Kind kind;
    std::uint32_t record;  // into coupons or items
  };

  // Decodes a coupon or item line; any other only counts.
  void add(std::string_view line);
  // As add, keeping of a record only what the look-ups and the replay read: its keys and flags.
  void add_keys(std::string_view line);
  std::size_t records() const { return coupons.size() + items.size(); }
  void clear();

  std::vector<Line> lines;
  std::vector<Cupom> coupons;
  std::vector<ItemCupom> items;
};

struct BatchPlan {
  // False when a record to insert would be stored in another form than it is looked up in
  // (a value the column cuts): then only the one-statement run decides as it would.
  bool exact = true;
  // A record each, in file order; fewer when the replay stops at an item left unasked whose
  // coupon is open, since the real run looks that item up and fails there.
  std::vector<Decision> decisions;
  std::vector<const Cupom*> coupons;  // to insert, in file order
  std::vector<const ItemCupom*> items;
  // Of each item to insert, the key of its coupon's open row when that row was stored before
  // the batch; empty when the batch inserts the coupon. Views the look-ups' answers.
  std::vector<std::string_view> open_keys;
};

// The lines of a reader a batch at a time, to its end: a batch closes at `size` records, or at
// eight times as many lines of any type, so that the bar moves on through a stretch of other
// records.
class BatchReader {
 public:
  BatchReader(LineReader& reader, std::size_t size) : reader_(reader), size_(size) {}

  // Fills `batch` with the next batch; false at the end, or once reading failed. The lines read
  // before a failure come as a batch of their own first.
  bool next(Batch& batch);
  // Throws why reading failed, if it did.
  void rethrow_failure() const;
  std::size_t size() const { return size_; }

 private:
  LineReader& reader_;
  const std::size_t size_;
  std::string line_;
  // The counts of the batch before, which the next takes room for at once: grown by doubling,
  // a batch's vectors would hold up to twice their records.
  std::size_t lines_ = 0;
  std::size_t coupons_ = 0;
  std::size_t items_ = 0;
  std::exception_ptr failure_;
};

// The batch as two: its first `records` records with the other lines up to the next record, and
// the rest. The first part's records keep their places, so that UnaskedItems hold for it too.
std::pair<Batch, Batch> split(const Batch& batch, std::size_t records);

// Hands `handle` the lines of `reader` a batch at a time, as BatchReader reads them. When
// reading fails, the lines read before are handed on first.
void for_each_batch(LineReader& reader, std::size_t size,
                    const std::function<void(const Batch&)>& handle);

// Items, by place in Batch::items, whose item number the look-ups leave out: a dry run's items
// whose number the back office refuses, which the real run looks up only when their coupon is
// open.
using UnaskedItems = std::set<std::size_t>;

// The keys the batch's records look up: every record's coupon, in file order; the open items
// but the unasked ones, in file order. They view the batch's texts.
std::vector<CouponKey> coupon_keys(const Batch& batch);
std::vector<ItemKey> item_keys(const Batch& batch, const UnaskedItems& unasked = {});

// Each record that `decisions` insert, in file order, with its coupon's answer in `found`: an
// inserted coupon to `coupon`, an inserted item to `item`. Stops where the decisions or the
// answers end, as a replay cut short does.
void for_each_inserted(const Batch& batch, const BatchFound& found,
                       std::span<const Decision> decisions,
                       const std::function<void(const CouponFound&, const Cupom&)>& coupon,
                       const std::function<void(const CouponFound&, const ItemCupom&)>& item);

// The records replayed in file order against what the tables hold and what the batch's earlier
// records insert. Throws std::runtime_error when `found` does not answer the batch's keys.
BatchPlan replay(const Batch& batch, const BatchFound& found, const UnaskedItems& unasked = {});

}  // namespace tarvelo
