#include "sync/batch.h"

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>

#include "mfd/decoder.h"

namespace tarvelo {
namespace {

// The records' state while a batch is replayed, keyed by the first position of each coupon key
// that the server holds equal.
class Replay {
 public:
  Replay(const Batch& batch, const BatchFound& found, const UnaskedItems& unasked)
      : batch_(batch), found_(found), unasked_(unasked) {}

  BatchPlan run() {
    for (const Batch::Line& line : batch_.lines) {
      if (line.kind == Batch::Kind::kCoupon) {
        plan_.decisions.push_back(coupon(batch_.coupons[line.record], next_coupon_key()));
      } else if (line.kind == Batch::Kind::kItem) {
        const std::optional<Decision> decision = item(line.record, next_coupon_key());
        // The plan so far is the result. Item answers may be left over here, so the check after
        // the loop is not made.
        if (!decision) return std::move(plan_);
        plan_.decisions.push_back(*decision);
      }
    }
    if (item_key_ != found_.items.size()) answers_missing();
    return std::move(plan_);
  }

 private:
  // An item's coupon: one stored (by its key) or one inserted by this batch (by its place).
  using Item = std::tuple<std::size_t, std::string, std::size_t>;
  // No place in plan_.coupons reaches this value, so in items_ a stored coupon's items never
  // collide with those of an inserted one.
  static constexpr std::size_t kStored = static_cast<std::size_t>(-1);

  [[noreturn]] static void answers_missing() {
    throw std::runtime_error("the batch's look-ups did not answer every key");
  }
  const CouponFound& next_coupon_key() {
    if (coupon_key_ >= found_.coupons.size()) answers_missing();
    return found_.coupons[coupon_key_++];
  }
  const ItemFound& next_item_key() {
    if (item_key_ >= found_.items.size()) answers_missing();
    return found_.items[item_key_++];
  }

  Decision coupon(const Cupom& cupom, const CouponFound& found) {
    long& inserted = inserted_[found.same_as];
    if (coupon_decision(found.rows + inserted) == Decision::kCouponStored) {
      return Decision::kCouponStored;
    }
    ++inserted;
    if (!is_cancelled(cupom)) opened_[found.same_as].push_back(plan_.coupons.size());
    plan_.coupons.push_back(&cupom);
    if (!found.keeps_form) plan_.exact = false;
    return Decision::kCouponInserted;
  }

  // Nothing for an unasked item whose coupon is open: the replay stops there.
  std::optional<Decision> item(std::size_t index, const CouponFound& coupon) {
    const ItemCupom& item = batch_.items[index];
    const bool asked = open_item(item) && !unasked_.contains(index);
    const ItemFound* found = asked ? &next_item_key() : nullptr;
    const std::vector<std::size_t>& opened = opened_[coupon.same_as];
    const long open = coupon.open_rows + static_cast<long>(opened.size());
    if (const std::optional<Decision> left_out =
            item_left_out(item, open, [&] { return coupon.rows + inserted_[coupon.same_as]; })) {
      return left_out;
    }
    if (!asked) return std::nullopt;
    const bool stored_coupon = coupon.open_rows == 1;
    const Item key = stored_coupon ? Item{kStored, coupon.open_key, found->same_as}
                                   : Item{opened.front(), "", found->same_as};
    // An item of the batch before it under the same coupon counts as one inserted.
    const long rows =
        stored_coupon && found->rows > 0 ? found->rows : (items_.insert(key).second ? 0 : 1);
    if (item_decision(rows) == Decision::kItemStored) return Decision::kItemStored;
    plan_.items.push_back(&item);
    plan_.open_keys.push_back(stored_coupon ? std::string_view(coupon.open_key)
                                            : std::string_view());
    if (!found->keeps_form) plan_.exact = false;
    return Decision::kItemInserted;
  }

  const Batch& batch_;
  const BatchFound& found_;
  const UnaskedItems& unasked_;
  std::size_t coupon_key_ = 0;
  std::size_t item_key_ = 0;
  std::map<std::size_t, long> inserted_;                    // coupons the batch inserts
  std::map<std::size_t, std::vector<std::size_t>> opened_;  // of them the open ones
  std::set<Item> items_;                                    // items the batch inserts
  BatchPlan plan_;
};

}  // namespace

void for_each_inserted(const Batch& batch, const BatchFound& found,
                       std::span<const Decision> decisions,
                       const std::function<void(const CouponFound&, const Cupom&)>& coupon,
                       const std::function<void(const CouponFound&, const ItemCupom&)>& item) {
  std::size_t record = 0;
  for (const Batch::Line& line : batch.lines) {
    if (line.kind == Batch::Kind::kOther) continue;
    if (record == decisions.size() || record == found.coupons.size()) return;
    const CouponFound& answer = found.coupons[record];
    const Decision decision = decisions[record++];
    if (decision == Decision::kCouponInserted) {
      coupon(answer, batch.coupons[line.record]);
    } else if (decision == Decision::kItemInserted) {
      item(answer, batch.items[line.record]);
    }
  }
}

std::pair<Batch, Batch> split(const Batch& batch, std::size_t records) {
  std::pair<Batch, Batch> parts;
  Batch* part = &parts.first;
  for (const Batch::Line& line : batch.lines) {
    if (line.kind == Batch::Kind::kOther) {
      part->lines.push_back(line);
      continue;
    }
    if (part->records() == records) part = &parts.second;
    if (line.kind == Batch::Kind::kCoupon) {
      part->lines.push_back({line.kind, static_cast<std::uint32_t>(part->coupons.size())});
      part->coupons.push_back(batch.coupons[line.record]);
    } else {
      part->lines.push_back({line.kind, static_cast<std::uint32_t>(part->items.size())});
      part->items.push_back(batch.items[line.record]);
    }
  }
  return parts;
}

void Batch::add(std::string_view line) {
  const std::string_view type = record_type(line);
  if (type == "E14") {
    lines.push_back({Kind::kCoupon, static_cast<std::uint32_t>(coupons.size())});
    coupons.push_back(decodifica_cupom(line));
  } else if (type == "E15") {
    lines.push_back({Kind::kItem, static_cast<std::uint32_t>(items.size())});
    items.push_back(decodifica_item(line));
  } else {
    lines.push_back({Kind::kOther, 0});
  }
}

void Batch::add_keys(std::string_view line) {
  add(line);
  if (lines.back().kind == Kind::kCoupon) {
    Cupom& cupom = coupons.back();
    // The fields not moved over stay empty, so a batch filled this way gives decisions but not the
    // values to insert.
    Cupom keys;
    keys.serie = std::move(cupom.serie);
    keys.cupom = std::move(cupom.cupom);
    keys.IndCanc = std::move(cupom.IndCanc);
    cupom = std::move(keys);
  } else if (lines.back().kind == Kind::kItem) {
    ItemCupom& item = items.back();
    ItemCupom keys;
    keys.serie = std::move(item.serie);
    keys.coo_doc = std::move(item.coo_doc);
    keys.num_item = std::move(item.num_item);
    keys.cancelado = std::move(item.cancelado);
    item = std::move(keys);
  }
}

bool BatchReader::next(Batch& batch) {
  batch.clear();
  if (failure_) return false;
  // A little over the batch before, so that most batches never grow.
  batch.lines.reserve(lines_ + lines_ / 16);
  batch.coupons.reserve(coupons_ + coupons_ / 16);
  batch.items.reserve(items_ + items_ / 16);
  for (;;) {
    bool more = false;
    try {
      more = reader_.next(line_);
    } catch (...) {
      failure_ = std::current_exception();
      return !batch.lines.empty();
    }
    if (!more) return !batch.lines.empty();
    batch.add(line_);
    if (batch.records() >= size_ || batch.lines.size() >= 8 * size_) {
      lines_ = batch.lines.size();
      coupons_ = batch.coupons.size();
      items_ = batch.items.size();
      return true;
    }
  }
}

void BatchReader::rethrow_failure() const {
  if (failure_) std::rethrow_exception(failure_);
}

void for_each_batch(LineReader& reader, std::size_t size,
                    const std::function<void(const Batch&)>& handle) {
  BatchReader batches(reader, size);
  // Refilled on each round, so handle must not keep pointers into it after it returns.
  Batch batch;
  while (batches.next(batch)) handle(batch);
  batches.rethrow_failure();
}

void Batch::clear() {
  lines.clear();
  coupons.clear();
  items.clear();
}

std::vector<CouponKey> coupon_keys(const Batch& batch) {
  std::vector<CouponKey> keys;
  keys.reserve(batch.records());
  for (const Batch::Line& line : batch.lines) {
    if (line.kind == Batch::Kind::kCoupon) {
      const Cupom& cupom = batch.coupons[line.record];
      keys.push_back({cupom.cupom, cupom.serie});
    } else if (line.kind == Batch::Kind::kItem) {
      const ItemCupom& item = batch.items[line.record];
      keys.push_back({item.coo_doc, item.serie});
    }
  }
  return keys;
}

std::vector<ItemKey> item_keys(const Batch& batch, const UnaskedItems& unasked) {
  std::vector<ItemKey> keys;
  for (std::size_t i = 0; i < batch.items.size(); ++i) {
    const ItemCupom& item = batch.items[i];
    if (open_item(item) && !unasked.contains(i)) {
      keys.push_back({item.coo_doc, item.serie, item.num_item});
    }
  }
  return keys;
}

BatchPlan replay(const Batch& batch, const BatchFound& found, const UnaskedItems& unasked) {
  // Coupon answers are counted up front, one for each record; item answers are counted in run,
  // since a replay that stops early leaves some unread.
  if (found.coupons.size() != batch.records()) {
    throw std::runtime_error("the batch's look-ups did not answer every key");
  }
  return Replay(batch, found, unasked).run();
}

}  // namespace tarvelo
