#include "sync/batched_run.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "backoffice/database_error.h"
#include "backoffice/interrupted.h"
#include "sync/attempt.h"
#include "sync/batch.h"
#include "sync/halved_run.h"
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

// Where a batch's look-ups stand.
enum class LookUp {
  kUnsent,
  kSent,      // on their way
  kNone,      // the batch has no record to look up
  kRefused,   // a key was refused before anything was sent, or the look-up by the server
  kTimedOut,  // the server's statement_timeout ended it
  kAnswered,  // their answer is in, read before an insert sent behind them
};

struct Ahead {
  Batch batch;
  LookUp look_up = LookUp::kUnsent;
  std::size_t inserts_before = 0;  // the batch inserts sent before its look-ups
  BatchFound answer;               // when kAnswered
};

// A batch taken from those ahead, with its look-ups' answer and what the replay made of it.
// Lives where it is made: the plan views the answer and the batch.
struct Planned {
  explicit Planned(Ahead taken) : entry(std::move(taken)) {}
  Ahead entry;
  BatchFound found;
  BatchPlan plan;
  bool timed_out = false;  // its look-ups met the server's statement_timeout
};

// The batches read ahead of the one being done, in file order, and their look-ups: those on
// their way come first, each sent behind everything the batches before it sent, so that it
// finds what they stored.
class BatchesAhead {
 public:
  BatchesAhead(LinePass& pass, BatchReader& reader)
      : batches_(pass.batches()), catalog_(pass.catalog()), reader_(reader) {}

  bool empty() const { return ahead_.empty(); }
  // The run's first batch, read before anything else, its look-ups on their way when `sent`.
  void put_first(Batch batch, bool sent) {
    Ahead& entry = ahead_.emplace_back();
    entry.look_up = batch.records() == 0 ? LookUp::kNone : sent ? LookUp::kSent : LookUp::kUnsent;
    entry.batch = std::move(batch);
  }
  // Whether the next batch's look-ups are answered already, or it has none.
  bool next_answered() const {
    return !ahead_.empty() &&
           (ahead_.front().look_up == LookUp::kAnswered || ahead_.front().look_up == LookUp::kNone);
  }
  // A batch taken is the next again.
  void put_back(Ahead entry) { ahead_.push_front(std::move(entry)); }
  Ahead take() {
    Ahead next = std::move(ahead_.front());
    ahead_.pop_front();
    // The inserts that no look-up on its way came before.
    std::size_t oldest = next.inserts_before;
    for (const Ahead& entry : ahead_) oldest = std::min(oldest, entry.inserts_before);
    inserted_.forget_before(oldest);
    return next;
  }

  // An insert went on its way, storing what `planned`'s plan inserts: look-ups sent before it
  // are answered as though they came after it.
  void inserted(const Planned& planned) {
    inserted_.add(planned.entry.batch, planned.found, planned.plan.decisions, items_under());
  }

  // `found` for `entry` as though its look-ups came after the inserts sent before they were
  // answered.
  void correct(const Ahead& entry, BatchFound& found) const {
    add_inserted_before(entry.batch, found, inserted_.from(entry.inserts_before), items_under());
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
        entry.inserts_before = inserted_.next();
      }
    }
  }

  // The answers of the look-ups on their way, read now so that the answer of what was sent
  // behind them can be; a refused one is done one statement at a time, as though refused before
  // it was sent.
  void receive_sent() {
    for (Ahead& entry : ahead_) {
      if (entry.look_up != LookUp::kSent) continue;
      switch (attempt([&] { entry.answer = batches_.look_up_answer(); })) {
        case Step::kDone:
          entry.look_up = LookUp::kAnswered;
          break;
        case Step::kRefused:
          entry.look_up = LookUp::kRefused;
          break;
        case Step::kTimedOut:
          entry.look_up = LookUp::kTimedOut;
          break;
      }
    }
  }

  // The look-ups on their way were sent before statements that store rows: their answers are
  // read and dropped, to be sent again.
  void drop_sent() {
    for (Ahead& entry : ahead_) {
      if (entry.look_up == LookUp::kAnswered) entry.look_up = LookUp::kUnsent;
      if (entry.look_up != LookUp::kSent) continue;
      // Refused, it will be refused again when asked again, where it shows.
      accepted([&] { batches_.look_up_answer(); });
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
    const bool sent =
        accepted([&] { batches_.send_look_up(coupon_keys(batch), item_keys(batch)); });
    return sent ? LookUp::kSent : LookUp::kRefused;
  }

  ItemsUnder items_under() const {
    return catalog_.coupon_keys_compared_as_texts() ? ItemsUnder::kComparedKey
                                                    : ItemsUnder::kCouponRow;
  }

  Batches& batches_;
  Catalog& catalog_;
  BatchReader& reader_;
  std::deque<Ahead> ahead_;
  bool ended_ = false;
  InsertedSince inserted_;
};

bool inserts(const BatchPlan& plan) { return !plan.coupons.empty() || !plan.items.empty(); }

// Whether the look-ups on their way before the insert of `plan` can be answered as though they
// came after it: items whose numbers compare as numbers, so that their canonical forms tell
// them apart as the server does, and coupons, if any, whose keys the compared texts tell apart.
bool correctable_insert(Catalog& catalog, const BatchPlan& plan) {
  return plan.exact && catalog.items_compared_as_numbers() &&
         (plan.coupons.empty() || catalog.coupon_keys_compared_as_texts());
}

// `planned`'s plan from its look-ups' answer; not exact when they were refused.
void plan(Batches& batches, const BatchesAhead& ahead, Planned& planned) {
  planned.plan.exact = false;
  const Ahead& entry = planned.entry;
  planned.timed_out = entry.look_up == LookUp::kTimedOut;
  if (entry.look_up == LookUp::kRefused || planned.timed_out) return;
  const Step answered = attempt([&] {
    if (entry.look_up == LookUp::kSent) planned.found = batches.look_up_answer();
  });
  planned.timed_out = answered == Step::kTimedOut;
  if (answered != Step::kDone) return;
  if (entry.look_up == LookUp::kAnswered) planned.found = entry.answer;
  ahead.correct(entry, planned.found);
  planned.plan = replay(entry.batch, planned.found);
  // The insert finds the key of a coupon stored by one on its way.
  for (std::string_view& chave : planned.plan.chaves) {
    if (chave.starts_with(kStoredBefore)) chave = {};
  }
}

// Adds to `group`, whose insert is correctable, the batches after it whose answers are in and
// whose inserts are correctable too, or that insert nothing, up to `most` batches: they go in
// one insert, so that a round trip and the server's wait for the next insert are paid once for
// them all.
void gather(LinePass& pass, BatchesAhead& ahead, std::deque<Planned>& group, std::size_t most) {
  while (group.size() < most && ahead.next_answered()) {
    Planned& next = group.emplace_back(ahead.take());
    plan(pass.batches(), ahead, next);
    if (!correctable_insert(pass.catalog(), next.plan)) {
      ahead.put_back(std::move(next.entry));
      group.pop_back();
      return;
    }
    if (inserts(next.plan)) ahead.inserted(next);
  }
}

// The batches of the insert after the one on its way, planned while its answer is awaited: the
// next batch and those that join it, as gather adds them, when its answer is in and its insert
// is correctable; otherwise none. They are planned as though the insert on its way stored its
// rows.
std::deque<Planned> prepare_next(LinePass& pass, BatchesAhead& ahead, std::size_t most) {
  std::deque<Planned> next;
  if (!ahead.next_answered()) return next;
  Planned& first = next.emplace_back(ahead.take());
  plan(pass.batches(), ahead, first);
  if (!inserts(first.plan) || !correctable_insert(pass.catalog(), first.plan)) {
    ahead.put_back(std::move(first.entry));
    next.clear();
    return next;
  }
  ahead.inserted(first);
  gather(pass, ahead, next, most);
  return next;
}

// The insert of the group's plans, in one transaction, built and its values checked; none when a
// value was refused.
std::optional<Batches::PreparedInsert> build_insert(LinePass& pass,
                                                    const std::deque<Planned>& group) {
  std::vector<const Cupom*> coupons;
  std::vector<const ItemCupom*> items;
  std::vector<std::string_view> chaves;
  for (const Planned& planned : group) {
    const BatchPlan& plan = planned.plan;
    coupons.insert(coupons.end(), plan.coupons.begin(), plan.coupons.end());
    items.insert(items.end(), plan.items.begin(), plan.items.end());
    chaves.insert(chaves.end(), plan.chaves.begin(), plan.chaves.end());
  }
  std::optional<Batches::PreparedInsert> insert;
  accepted([&] {
    insert = pass.batches().prepare_insert(coupons, pass.empresa(), pass.usuario(), items, chaves);
  });
  return insert;
}

// An insert on its way, by the number the back office gave it.
struct OnItsWay {
  std::uint64_t number = 0;
  bool sent() const { return number != 0; }
};

// `insert` on its way, taken from there; not sent when a value was refused before sending
// (none built). See BackOffice::send_insert for `after_the_one_before`.
OnItsWay send_insert(Batches& batches, std::optional<Batches::PreparedInsert>& insert,
                     bool after_the_one_before = false) {
  OnItsWay sent;
  if (!insert) return sent;
  Batches::PreparedInsert sending = std::move(*insert);
  insert.reset();
  accepted([&] { sent.number = batches.send_insert(std::move(sending), after_the_one_before); });
  return sent;
}

// What became of the oldest insert on its way.
Step stored(Batches& batches) {
  return attempt([&] { batches.insert_answer(); });
}

std::vector<LinePass::Stored> shown_of(const std::deque<Planned>& group) {
  std::vector<LinePass::Stored> shown;
  for (const Planned& planned : group) {
    shown.push_back({planned.entry.batch, planned.plan.decisions});
  }
  return shown;
}

// What the insert of `next`, sent behind the one whose lines are being shown, stored, when a
// refused log or an interruption ends the run there: its batches when its answer, behind those
// of the look-ups sent before it, says it was stored; else none. Read once.
std::vector<LinePass::Stored> stored_on_its_way(Batches& batches, BatchesAhead& ahead,
                                                const std::deque<Planned>& next, OnItsWay& sent) {
  if (!sent.sent()) return {};
  sent = {};
  try {
    ahead.drop_sent();
    batches.insert_answer();
  } catch (const DatabaseError&) {
    return {};  // refused, or past knowing: the run's own failure is told
  } catch (const Interrupted&) {
    return {};  // cancelled
  }
  return shown_of(next);
}

// The line pass between two inserts: the batches ahead and their look-ups, the batches of the
// next insert and of the one after it, planned and perhaps sent while the answer of the one
// before is awaited.
struct Pipeline {
  Pipeline(LinePass& pass, BatchReader& reader)
      : ahead(pass, reader),
        depth(batches_ahead(reader.size())),
        // At most half the batches ahead join one insert, so that the others are there to be
        // planned while its answer is awaited.
        most(std::max<std::size_t>(1, depth / 2)) {}

  BatchesAhead ahead;
  const std::size_t depth;
  const std::size_t most;
  std::deque<Planned> group;  // the batches of the next insert
  bool prepared = false;      // planned and built while the insert before it was awaited
  std::optional<Batches::PreparedInsert> built;  // their insert, when prepared and not sent
  OnItsWay group_sent;                           // their insert on its way, its answer not yet read
  std::deque<Planned> next;                      // the batches of the insert after it, once planned
  OnItsWay next_sent;                            // and sent, to be stored only if the group's was
};

// An interruption while inserts are on their way, which the server may still carry out: their
// answers, awaited as long as the interruption lets them be, say which were stored, and those
// batches are told as stored ones are.
void tell_stored_on_their_way(LinePass& pass, const Pipeline& p) {
  const std::set<std::uint64_t> stored = pass.batches().inserts_stored_on_their_way();
  std::vector<LinePass::Stored> told;
  for (const auto& [insert, batches] :
       {std::pair{p.group_sent, &p.group}, std::pair{p.next_sent, &p.next}}) {
    if (!insert.sent() || !stored.contains(insert.number)) continue;
    for (const LinePass::Stored& shown : shown_of(*batches)) told.push_back(shown);
  }
  if (!told.empty()) pass.show_stored(told);
}

// Sends the group's insert, unless it went before, and what keeps the server busy while its
// answer is on its way and its lines are shown: look-ups on their way before a correctable
// insert are answered as though they came after it; so are the batches after it that join its
// insert, and those of the insert after it, planned, built and sent meanwhile. Any other insert
// has the next batch's look-ups go behind it, so that they find what it stored. Returns what
// became of the group's insert.
Step send_and_store(LinePass& pass, Pipeline& p) {
  Batches& batches = pass.batches();
  const bool correctable = correctable_insert(pass.catalog(), p.group.front().plan);
  if (!p.prepared) {
    p.ahead.inserted(p.group.front());
    if (correctable && p.most > 1) {
      // The answers on their way tell which of the batches ahead may join.
      p.ahead.receive_sent();
      gather(pass, p.ahead, p.group, p.most);
    }
    p.built = build_insert(pass, p.group);
  }
  if (!p.group_sent.sent()) p.group_sent = send_insert(batches, p.built);
  if (!p.group_sent.sent()) return Step::kRefused;
  if (correctable) {
    p.ahead.receive_sent();
  } else {
    p.ahead.drop_sent();
  }
  // Enough look-ups that those the next insert's batches leave keep the server busy while the
  // answer is on its way; sent before they are planned, so that they are answered as though
  // they came after that insert too.
  p.ahead.send(correctable ? p.depth + p.most : 1);
  if (correctable) p.next = prepare_next(pass, p.ahead, p.most);
  if (!p.next.empty()) {
    p.built = build_insert(pass, p.next);
    // Only a session of its own keeps what the next insert is refused without.
    if (batches.chains_inserts()) p.next_sent = send_insert(batches, p.built, true);
  }
  const Step step = stored(batches);
  p.group_sent = {};
  return step;
}

// The group's lines, its insert stored; the next insert's batches become the group.
void show_and_go_on(LinePass& pass, Pipeline& p) {
  pass.show_stored(shown_of(p.group),
                   [&] { return stored_on_its_way(pass.batches(), p.ahead, p.next, p.next_sent); });
  if (p.next.empty()) return;
  p.group = std::move(p.next);
  p.next.clear();
  p.prepared = true;
  p.group_sent = std::exchange(p.next_sent, {});
}

// The group refused, or not to be decided exactly: done again one statement at a time, which
// shows where and why, or in halves where the server's statement_timeout ended it. The look-ups
// sent ahead would not see the rows it stores, and the next insert's plans count on the rows of
// this one (its insert, if sent, was refused with it): they are sent again.
void redo(LinePass& pass, Pipeline& p, bool timed_out) {
  p.next_sent = {};
  for (auto planned = p.next.rbegin(); planned != p.next.rend(); ++planned) {
    p.ahead.put_back(std::move(planned->entry));
  }
  p.next.clear();
  pass.batches().drop_answers();
  p.ahead.forget_sent();
  timed_out = timed_out || std::any_of(p.group.begin(), p.group.end(),
                                       [](const Planned& planned) { return planned.timed_out; });
  for (const Planned& planned : p.group) {
    if (timed_out) {
      run_halved(pass, planned.entry.batch);
    } else {
      run_one_at_a_time(pass, planned.entry.batch);
    }
  }
  p.ahead.send(1);
}

// The next insert of the line pass, from planning its batches to showing their lines.
void insert_next(LinePass& pass, Pipeline& p) {
  if (!p.prepared) {
    p.group.clear();
    plan(pass.batches(), p.ahead, p.group.emplace_back(p.ahead.take()));
  }
  const BatchPlan& first = p.group.front().plan;
  Step step = first.exact ? Step::kDone : Step::kRefused;
  if (step == Step::kDone && inserts(first)) {
    step = send_and_store(pass, p);
  } else if (step == Step::kDone) {
    p.ahead.send(p.depth);
  }
  p.prepared = false;
  if (step == Step::kDone) return show_and_go_on(pass, p);
  redo(pass, p, step == Step::kTimedOut);
}

}  // namespace

BatchedRun::BatchedRun(LineReader& reader, std::size_t size) : batches_(reader, size) {}

std::optional<BackOffice::FirstLookUp> BatchedRun::read_first() {
  first_read_ = true;
  first_.emplace();
  if (!batches_.next(*first_)) {
    first_.reset();
    return std::nullopt;
  }
  if (first_->records() == 0) return std::nullopt;
  first_coupons_ = coupon_keys(*first_);
  first_items_ = item_keys(*first_);
  return BackOffice::FirstLookUp{first_coupons_, first_items_};
}

void BatchedRun::run(LinePass& pass, bool first_look_up_sent) {
  if (!first_read_) read_first();
  Pipeline p(pass, batches_);
  if (first_) p.ahead.put_first(std::move(*first_), first_look_up_sent);
  first_.reset();
  p.ahead.send(1);
  // Where every insert's look-ups can be corrected, the batches ahead need not wait for the
  // first one.
  if (!p.ahead.empty() && pass.catalog().items_compared_as_numbers() &&
      pass.catalog().coupon_keys_compared_as_texts()) {
    p.ahead.send(p.depth + p.most);
  }
  while (p.prepared || !p.ahead.empty()) {
    try {
      insert_next(pass, p);
    } catch (const Interrupted&) {
      tell_stored_on_their_way(pass, p);
      throw;
    }
  }
  batches_.rethrow_failure();
}

}  // namespace tarvelo
