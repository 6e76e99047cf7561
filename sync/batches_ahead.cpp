#include "sync/batches_ahead.h"

#include <utility>

namespace tarvelo {

BatchesAhead::BatchesAhead(LinePass& pass, BatchReader& reader)
    : batches_(pass.batches()), catalog_(pass.catalog()), ledger_(pass.ledger()), reader_(reader) {}

void BatchesAhead::put_first(Batch batch, std::optional<LookUpId> look_up) {
  ahead_.push_back({std::move(batch), look_up});
}

bool BatchesAhead::next_answered() const {
  if (ahead_.empty()) return false;
  const Ahead& next = ahead_.front();
  return next.batch.records() == 0 ||
         (next.look_up && ledger_.state(*next.look_up) == Ledger::State::kAnswered);
}

Ahead BatchesAhead::take() {
  Ahead next = std::move(ahead_.front());
  ahead_.pop_front();
  // The inserts that no look-up waiting came before.
  std::optional<LookUpId> oldest = next.look_up;
  for (const Ahead& entry : ahead_) {
    if (entry.look_up && (!oldest || *entry.look_up < *oldest)) oldest = entry.look_up;
  }
  inserted_.forget_before(oldest);
  return next;
}

void BatchesAhead::send(std::size_t depth) {
  for (std::size_t i = 0; i < depth; ++i) {
    if (i == ahead_.size()) {
      if (ended_) return;
      ahead_.emplace_back();
      if (!reader_.next(ahead_.back().batch)) {
        ahead_.pop_back();
        ended_ = true;
        return;
      }
    }
    Ahead& entry = ahead_[i];
    if (!entry.look_up && entry.batch.records() > 0) {
      entry.look_up = batches_.send_look_up(coupon_keys(entry.batch), item_keys(entry.batch));
    }
  }
}

void BatchesAhead::send_again() {
  for (Ahead& entry : ahead_) {
    if (!entry.look_up) continue;
    const Ledger::State state = ledger_.state(*entry.look_up);
    if (state == Ledger::State::kRefused || state == Ledger::State::kTimedOut) continue;
    ledger_.forget(*entry.look_up);
    entry.look_up.reset();
  }
}

void BatchesAhead::inserted(const Batch& batch, const BatchFound& found,
                            std::span<const Decision> decisions) {
  inserted_.add(batch, found, decisions, items_under());
}

void BatchesAhead::correct(const Ahead& entry, BatchFound& found) const {
  if (!entry.look_up) return;
  add_inserted_before(entry.batch, found, inserted_.after(*entry.look_up), items_under());
}

ItemsUnder BatchesAhead::items_under() const {
  return catalog_.coupon_keys_compared_as_texts() ? ItemsUnder::kComparedKey
                                                  : ItemsUnder::kCouponRow;
}

}  // namespace tarvelo
