#include "sync/batched_run.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "backoffice/database_error.h"
#include "backoffice/interrupted.h"
#include "backoffice/ledger.h"
#include "sync/attempt.h"
#include "sync/batch.h"
#include "sync/batches_ahead.h"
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

// Where each commit waits for a standby, one insert takes this many records, in whole batches:
// a run then waits for the standby a few times rather than once a batch, and holds the batches
// of two such inserts.
constexpr std::size_t kRecordsACommitWaits = 81920;

}  // namespace

std::size_t batches_an_insert(std::size_t size, bool commits_wait_for_standby) {
  // At most half the batches ahead join one insert, so that the others are there to be planned
  // while its answer is awaited.
  const std::size_t half = std::max<std::size_t>(1, batches_ahead(size) / 2);
  if (!commits_wait_for_standby) return half;
  return std::max(half, std::clamp<std::size_t>(kRecordsACommitWaits / size, 1, 16));
}

namespace {

// A batch taken from those ahead, with its look-up's answer and what the replay made of it.
// Lives where it is made: the plan views the answer and the batch.
struct Planned {
  explicit Planned(Ahead taken) : entry(std::move(taken)) {}
  Ahead entry;
  BatchFound found;
  BatchPlan plan;
  bool timed_out = false;  // its look-up met the server's statement_timeout
};

bool inserts(const BatchPlan& plan) { return !plan.coupons.empty() || !plan.items.empty(); }

// Whether the look-ups on their way before the insert of `plan` can be answered as though they
// came after it: items whose numbers compare as numbers, so that their canonical forms tell
// them apart as the server does, and coupons, if any, whose keys the compared texts tell apart.
bool correctable_insert(Catalog& catalog, const BatchPlan& plan) {
  return plan.exact && catalog.items_compared_as_numbers() &&
         (plan.coupons.empty() || catalog.coupon_keys_compared_as_texts());
}

// How plan() has a look-up's answer: taken from the ledger, for a batch that goes in the insert
// being planned whatever it says; or copied, the ledger keeping it, for one that may be put back.
enum class Answer { kTaken, kCopied };

// `planned`'s plan from its look-up's answer, as though the inserts sent after the look-up had
// gone before it; not exact when the look-up was refused.
void plan(LinePass& pass, const BatchesAhead& ahead, Planned& planned, Answer answer) {
  planned.plan.exact = false;
  const Ahead& entry = planned.entry;
  if (entry.look_up) {
    Ledger& ledger = pass.ledger();
    const Step step = attempt([&] {
      planned.found =
          answer == Answer::kTaken ? ledger.take(*entry.look_up) : ledger.answer(*entry.look_up);
    });
    planned.timed_out = step == Step::kTimedOut;
    if (step != Step::kDone) return;
  }
  ahead.correct(entry, planned.found);
  planned.plan = replay(entry.batch, planned.found);
  // The insert finds the key of a coupon inserted by one on its way.
  for (std::string_view& open_key : planned.plan.open_keys) {
    if (open_key.starts_with(kInsertedBefore)) open_key = {};
  }
}

// Adds the next batch, its look-up answered, to `group`, whose insert is correctable, when its
// own insert is correctable too (and, as the `first` of a group, inserts anything); else puts
// it back. Whether it joined.
bool join(LinePass& pass, BatchesAhead& ahead, std::deque<Planned>& group, bool first) {
  Planned& next = group.emplace_back(ahead.take());
  plan(pass, ahead, next, Answer::kCopied);
  if ((first && !inserts(next.plan)) || !correctable_insert(pass.catalog(), next.plan)) {
    ahead.put_back(std::move(next.entry));
    group.pop_back();
    return false;
  }
  if (inserts(next.plan)) ahead.inserted(next.entry.batch, next.found, next.plan.decisions);
  if (next.entry.look_up) pass.ledger().forget(*next.entry.look_up);
  return true;
}

// Adds to `group` the batches after it that join it, up to `most` batches: they go in one
// insert, so that a round trip and the server's wait for the next insert are paid once for
// them all.
void gather(LinePass& pass, BatchesAhead& ahead, std::deque<Planned>& group, std::size_t most) {
  while (group.size() < most && ahead.next_answered() && join(pass, ahead, group, false)) {
  }
}

// The batches of the insert after the one on its way, planned while its answer is awaited: the
// next batch and those that join it, when its answer is in and its insert is correctable;
// otherwise none. They are planned as though the insert on its way had inserted its rows.
std::deque<Planned> prepare_next(LinePass& pass, BatchesAhead& ahead, std::size_t most) {
  std::deque<Planned> next;
  if (ahead.next_answered() && join(pass, ahead, next, true)) gather(pass, ahead, next, most);
  return next;
}

// The insert of the group's plans, in one transaction, built and its values checked; none when a
// value was refused.
std::optional<Batches::PreparedInsert> build_insert(LinePass& pass,
                                                    const std::deque<Planned>& group) {
  std::vector<const Cupom*> coupons;
  std::vector<const ItemCupom*> items;
  std::vector<std::string_view> open_keys;
  for (const Planned& planned : group) {
    const BatchPlan& plan = planned.plan;
    coupons.insert(coupons.end(), plan.coupons.begin(), plan.coupons.end());
    items.insert(items.end(), plan.items.begin(), plan.items.end());
    open_keys.insert(open_keys.end(), plan.open_keys.begin(), plan.open_keys.end());
  }
  std::optional<Batches::PreparedInsert> insert;
  accepted([&] {
    insert = pass.batches().prepare_insert(coupons, pass.company_code(), pass.user_code(), items,
                                           open_keys);
  });
  return insert;
}

// `built` on its way, `after` the insert before it when given, taken from there; none when none
// was built (a value was refused before sending) or it could not be sent.
std::optional<InsertId> send_insert(LinePass& pass, BatchesAhead& ahead,
                                    std::optional<Batches::PreparedInsert>& built,
                                    std::optional<InsertId> after = std::nullopt) {
  std::optional<InsertId> sent;
  if (!built) return sent;
  Batches::PreparedInsert sending = std::move(*built);
  built.reset();
  accepted([&] { sent = pass.batches().send_insert(std::move(sending), after); });
  if (sent) ahead.insert_sent(*sent);
  return sent;
}

std::vector<LinePass::Committed> shown_of(const std::deque<Planned>& group) {
  std::vector<LinePass::Committed> shown;
  for (const Planned& planned : group) {
    shown.push_back({planned.entry.batch, planned.plan.decisions});
  }
  return shown;
}

// The line pass between two inserts: the batches ahead and their look-ups, the batches of the
// next insert and of the one after it, planned and perhaps sent while the answer of the one
// before is awaited. The inserts on their way are known by their ids in the ledger.
struct Pipeline {
  Pipeline(LinePass& pass, BatchReader& reader)
      : ahead(pass, reader),
        depth(batches_ahead(reader.size())),
        most(batches_an_insert(reader.size(), false)) {}

  BatchesAhead ahead;
  const std::size_t depth;
  std::size_t most;           // batches an insert takes, at most
  std::deque<Planned> group;  // the batches of the next insert
  bool prepared = false;      // planned and built while the insert before it was awaited
  std::optional<Batches::PreparedInsert> built;  // their insert, when prepared and not sent
  std::optional<InsertId> group_sent;            // their insert on its way, not yet taken
  std::deque<Planned> next;                      // the batches of the insert after it
  std::optional<InsertId> next_sent;             // and its insert, committed only if the group's is
};

// What the insert of the batches after the group's, sent behind it, committed, when a refused
// log or an interruption ends the run while the group's lines are shown: those batches when its
// answer says it was committed; else none. Read once.
std::vector<LinePass::Committed> committed_on_its_way(LinePass& pass, Pipeline& p) {
  if (!p.next_sent) return {};
  const InsertId insert = *std::exchange(p.next_sent, std::nullopt);
  try {
    pass.ledger().take(insert);
  } catch (const DatabaseError&) {
    return {};  // refused, or past knowing: the run's own failure is told
  } catch (const Interrupted&) {
    return {};  // cancelled
  }
  return shown_of(p.next);
}

// An interruption while inserts are on their way, which the server may still carry out: their
// answers, awaited as long as the interruption lets them be, say which were committed, and
// those batches are told as committed ones are.
void tell_committed_on_their_way(LinePass& pass, const Pipeline& p) {
  const std::set<InsertId> committed = pass.ledger().committed_on_their_way();
  std::vector<LinePass::Committed> told;
  for (const auto& [insert, batches] :
       {std::pair{p.group_sent, &p.group}, std::pair{p.next_sent, &p.next}}) {
    if (!insert || !committed.contains(*insert)) continue;
    for (const LinePass::Committed& shown : shown_of(*batches)) told.push_back(shown);
  }
  if (!told.empty()) pass.show_committed(told);
}

// The group's insert on its way, unless it went before: first joined by the batches after it
// whose answers are in and whose inserts are correctable as its own is, built and sent.
// Whether it went.
bool send_group(LinePass& pass, Pipeline& p, bool correctable) {
  if (!p.prepared) {
    const Planned& front = p.group.front();
    p.ahead.inserted(front.entry.batch, front.found, front.plan.decisions);
    if (correctable && p.most > 1) {
      // The answers on their way tell which of the batches ahead may join.
      pass.ledger().read_look_ups();
      gather(pass, p.ahead, p.group, p.most);
    }
    p.built = build_insert(pass, p.group);
  }
  if (!p.group_sent) p.group_sent = send_insert(pass, p.ahead, p.built);
  return p.group_sent.has_value();
}

// What keeps the server busy while the group's answer is on its way and its lines are shown:
// look-ups on their way before a correctable insert are answered as though they came after it;
// so are the batches of the insert after it, planned, built and sent meanwhile. Any other
// insert has the next batch's look-up go behind it, so that it finds what it inserted.
void keep_busy(LinePass& pass, Pipeline& p, bool correctable) {
  if (correctable) {
    pass.ledger().read_look_ups();
  } else {
    p.ahead.send_again();
  }
  // Enough look-ups that those the next insert's batches leave keep the server busy while the
  // answer is on its way; sent before they are planned, so that they are answered as though
  // they came after that insert too.
  p.ahead.send(correctable ? p.depth + p.most : 1);
  if (!correctable) return;
  p.next = prepare_next(pass, p.ahead, p.most);
  if (p.next.empty()) return;
  p.built = build_insert(pass, p.next);
  // Only a session of its own keeps what the next insert is refused without.
  if (pass.batches().chains_inserts()) {
    p.next_sent = send_insert(pass, p.ahead, p.built, p.group_sent);
  }
}

// The group's insert sent, and what keeps the server busy while its answer comes: what became
// of that insert.
Step send_and_store(LinePass& pass, Pipeline& p) {
  const bool correctable = correctable_insert(pass.catalog(), p.group.front().plan);
  if (!send_group(pass, p, correctable)) return Step::kRefused;
  keep_busy(pass, p, correctable);
  const Step step = attempt([&] { pass.ledger().take(*p.group_sent); });
  p.group_sent.reset();
  return step;
}

// The group's lines, its insert committed; the next insert's batches become the group.
void show_and_go_on(LinePass& pass, Pipeline& p) {
  pass.show_committed(shown_of(p.group), [&] { return committed_on_its_way(pass, p); });
  if (p.next.empty()) return;
  p.group = std::move(p.next);
  p.next.clear();
  p.prepared = true;
  p.group_sent = std::exchange(p.next_sent, std::nullopt);
}

// The group refused, or not to be decided exactly: done again one statement at a time, which
// shows where and why, or in halves where the server's statement_timeout ended it. The look-ups
// sent ahead would not see the rows it stores, and the next insert's plans count on the rows of
// this one (its insert, if sent, was refused with it): they are sent again.
void redo(LinePass& pass, Pipeline& p, bool timed_out) {
  if (p.next_sent) pass.ledger().forget(*p.next_sent);
  p.next_sent.reset();
  for (auto planned = p.next.rbegin(); planned != p.next.rend(); ++planned) {
    p.ahead.put_back(std::move(planned->entry));
  }
  p.next.clear();
  p.ahead.insert_dropped();
  p.ahead.send_again();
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

// The next insert of the line pass: its batches planned, the insert sent and its answer taken,
// their lines shown; or, refused, done again.
void insert_next(LinePass& pass, Pipeline& p) {
  if (!p.prepared) {
    p.group.clear();
    plan(pass, p.ahead, p.group.emplace_back(p.ahead.take()), Answer::kTaken);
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

// The first look-ups on their way: the first batch's, and, where every insert's look-ups can
// be corrected, those of the batches ahead, which need not wait for the first one.
void start(LinePass& pass, Pipeline& p, std::size_t size) {
  p.ahead.send(1);
  if (p.ahead.empty()) return;  // nothing asked of the catalog for a file without records
  p.most = batches_an_insert(size, pass.catalog().commits_wait_for_standby());
  if (pass.catalog().items_compared_as_numbers() &&
      pass.catalog().coupon_keys_compared_as_texts()) {
    p.ahead.send(p.depth + p.most);
  }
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

void BatchedRun::run(LinePass& pass, std::optional<LookUpId> first_look_up) {
  if (!first_read_) read_first();
  Pipeline p(pass, batches_);
  if (first_) p.ahead.put_first(std::move(*first_), first_look_up);
  first_.reset();
  start(pass, p, batches_.size());
  while (p.prepared || !p.ahead.empty()) {
    try {
      insert_next(pass, p);
    } catch (const Interrupted&) {
      tell_committed_on_their_way(pass, p);
      throw;
    }
  }
  batches_.rethrow_failure();
}

}  // namespace tarvelo
