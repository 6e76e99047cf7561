#include "sync/batched_run.h"

#include <algorithm>
#include <deque>
#include <set>
#include <string>
#include <utility>

#include "backoffice/database_error.h"
#include "sync/batch.h"
#include "sync/inserted_before.h"
#include "sync/one_at_a_time.h"

namespace tarvelo {
namespace {

// How many records' look-ups may be on their way at once while the batches before them insert
// nothing, in whole batches, at least one, at most eight: a run that finds everything waits for
// a round trip once for so many records, and holds no more of them.
constexpr std::size_t kRecordsAhead = 32768;

std::size_t batches_ahead(std::size_t size) {
  return std::clamp<std::size_t>(kRecordsAhead / size, 1, 8);
}

// Whether `step` got past the back office: false when it refused it, which the batch's records
// done one statement at a time then show; a lost link still ends the run.
template <typename Step>
bool accepted(Step step) {
  try {
    step();
    return true;
  } catch (const LinkLost&) {
    throw;
  } catch (const DatabaseError&) {
    return false;
  }
}

// Where a batch's look-ups stand.
enum class LookUp {
  kUnsent,
  kSent,      // on their way
  kNone,      // the batch has no record to look up
  kRefused,   // a key was refused before anything was sent
  kAnswered,  // their answer is in, read before an insert sent behind them
};

struct Ahead {
  Batch batch;
  LookUp look_up = LookUp::kUnsent;
  std::size_t inserts_before = 0;  // the batch inserts sent before its look-ups
  BatchFound answer;               // when kAnswered
};

// The items a batch insert on its way stores, as the look-ups know them: the key of their
// coupon's open row and their number's canonical form.
using ItemsStored = std::set<std::pair<std::string, std::string>>;

// The batches read ahead of the one being done, in file order, and their look-ups: those on
// their way come first, each sent behind everything the batches before it sent, so that it
// finds what they stored.
class BatchesAhead {
 public:
  BatchesAhead(BackOffice& banco, BatchReader& reader) : banco_(banco), reader_(reader) {}

  bool empty() const { return ahead_.empty(); }
  Ahead take() {
    Ahead next = std::move(ahead_.front());
    ahead_.pop_front();
    // The inserts that no look-up on its way came before.
    std::size_t oldest = next.inserts_before;
    for (const Ahead& entry : ahead_) oldest = std::min(oldest, entry.inserts_before);
    while (!inserts_.empty() && inserts_.front().first < oldest) inserts_.pop_front();
    return next;
  }

  // An insert went on its way, storing `plan`'s items: look-ups sent before it are answered as
  // though they came after it, as far as `plan` stores only items under coupons stored before.
  void inserted(const BatchPlan& plan) {
    ItemsStored items;
    for (std::size_t i = 0; i < plan.items.size(); ++i) {
      items.emplace(std::string(plan.chaves[i]), number_key(plan.items[i]->num_item));
    }
    inserts_.emplace_back(inserts_sent_++, std::move(items));
  }

  // `found` for `entry` as though its look-ups came after the inserts sent before they were
  // answered: the items those stored count for the items of the same coupon row and number.
  void correct(const Ahead& entry, BatchFound& found) const {
    const Batch& batch = entry.batch;
    if (found.coupons.size() != batch.records()) return;  // the replay says so
    std::size_t record = 0;
    std::size_t asked = 0;
    for (const Batch::Line& line : batch.lines) {
      if (line.kind == Batch::Kind::kOther) continue;
      const CouponFound& coupon = found.coupons[record++];
      if (line.kind != Batch::Kind::kItem) continue;
      const ItemCupom& item = batch.items[line.record];
      if (!open_item(item)) continue;
      if (asked == found.items.size()) return;  // the replay says so
      ItemFound& item_found = found.items[asked++];
      if (coupon.open_rows != 1) continue;
      const std::pair key{coupon.open_key, number_key(item.num_item)};
      for (const auto& [index, items] : inserts_) {
        if (index >= entry.inserts_before && items.contains(key)) ++item_found.rows;
      }
    }
  }

  // Sends look-ups, reading batches as needed, until `depth` batches have theirs on the way or
  // the file ends.
  void send(std::size_t depth) {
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
      if (entry.look_up == LookUp::kUnsent) {
        entry.look_up = send_look_up(entry.batch);
        entry.inserts_before = inserts_sent_;
      }
    }
  }

  // The answers of the look-ups on their way, read now so that the answer of what was sent
  // behind them can be; a refused one is done one statement at a time, as though refused before
  // it was sent.
  void receive_sent() {
    for (Ahead& entry : ahead_) {
      if (entry.look_up != LookUp::kSent) continue;
      const bool answered = accepted([&] { entry.answer = banco_.look_up_answer(); });
      entry.look_up = answered ? LookUp::kAnswered : LookUp::kRefused;
    }
  }

  // The look-ups on their way were sent before statements that store rows: their answers are
  // read and dropped, to be sent again.
  void drop_sent() {
    for (Ahead& entry : ahead_) {
      if (entry.look_up == LookUp::kAnswered) entry.look_up = LookUp::kUnsent;
      if (entry.look_up != LookUp::kSent) continue;
      // Refused, it will be refused again when asked again, where it shows.
      accepted([&] { banco_.look_up_answer(); });
      entry.look_up = LookUp::kUnsent;
    }
  }
  // The same after the back office dropped the answers itself.
  void forget_sent() {
    for (Ahead& entry : ahead_) {
      if (entry.look_up == LookUp::kSent || entry.look_up == LookUp::kAnswered) {
        entry.look_up = LookUp::kUnsent;
      }
    }
  }

 private:
  LookUp send_look_up(const Batch& batch) {
    if (batch.records() == 0) return LookUp::kNone;
    const bool sent = accepted([&] { banco_.send_look_up(coupon_keys(batch), item_keys(batch)); });
    return sent ? LookUp::kSent : LookUp::kRefused;
  }

  BackOffice& banco_;
  BatchReader& reader_;
  std::deque<Ahead> ahead_;
  bool ended_ = false;
  std::size_t inserts_sent_ = 0;
  // The inserts sent with the items they store, by their number, while a look-up sent before
  // them may be waiting for its answer.
  std::deque<std::pair<std::size_t, ItemsStored>> inserts_;
};

// A batch's plan from its look-ups' answer; not exact when they were refused.
BatchPlan plan_of(BackOffice& banco, const BatchesAhead& ahead, const Ahead& entry,
                  BatchFound& found) {
  BatchPlan plan;
  plan.exact = false;
  if (entry.look_up == LookUp::kRefused) return plan;
  const bool answered = accepted([&] {
    if (entry.look_up == LookUp::kSent) found = banco.look_up_answer();
  });
  if (!answered) return plan;
  if (entry.look_up == LookUp::kAnswered) found = entry.answer;
  ahead.correct(entry, found);
  return replay(entry.batch, found);
}

// Whether the insert of `plan` went on its way; false when a value was refused before sending.
bool send_insert(LinePass& pass, const BatchPlan& plan) {
  return accepted([&] {
    pass.banco().send_insert(plan.coupons, pass.empresa(), pass.usuario(), plan.items, plan.chaves);
  });
}

// Whether the insert on its way was stored; false when the back office refused it.
bool stored(BackOffice& banco) {
  return accepted([&] { banco.insert_answer(); });
}

}  // namespace

void run_batched(LinePass& pass, LineReader& reader, std::size_t size) {
  BackOffice& banco = pass.banco();
  BatchReader batches(reader, size);
  BatchesAhead ahead(banco, batches);
  ahead.send(1);
  while (!ahead.empty()) {
    const Ahead entry = ahead.take();
    BatchFound found;
    const BatchPlan plan = plan_of(banco, ahead, entry, found);
    const bool inserting = !plan.coupons.empty() || !plan.items.empty();
    bool whole = plan.exact && (!inserting || send_insert(pass, plan));
    if (whole && inserting) {
      // Look-ups on their way before an insert of items under coupons stored before it are
      // answered as though they came after it (items whose numbers compare as numbers, so that
      // their canonical forms tell them apart as the server does). Any other insert has the
      // next batch's look-ups go behind it, so that they find what it stored. Either way the
      // server has them while the insert's answer is on its way and its lines are shown.
      const bool correctable = plan.coupons.empty() && banco.items_compared_as_numbers();
      if (correctable) {
        ahead.receive_sent();
      } else {
        ahead.drop_sent();
      }
      ahead.inserted(plan);
      ahead.send(correctable ? batches_ahead(size) : 1);
      whole = stored(banco);
    } else if (whole) {
      ahead.send(batches_ahead(size));
    }
    if (whole) {
      pass.show_stored(entry.batch, plan.decisions);
      continue;
    }
    // Refused, or not to be decided exactly: one statement at a time shows where and why. The
    // look-ups sent ahead would not see the rows it stores: they are sent again.
    banco.drop_answers();
    ahead.forget_sent();
    run_one_at_a_time(pass, entry.batch);
    ahead.send(1);
  }
  batches.rethrow_failure();
}

}  // namespace tarvelo
