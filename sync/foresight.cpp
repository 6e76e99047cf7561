#include "sync/foresight.h"

#include "backoffice/database_error.h"

namespace tarvelo {
namespace {

// Runs `call`; true when the back office refused a value of it (a data exception, or a
// constraint of a column's domain, which the check of the inserts' values meets), the failure
// going to `failure`. Every other failure goes through: the real run meets it as it is.
template <typename Call>
bool value_refused(Call call, std::exception_ptr& failure) {
  try {
    call();
    return false;
  } catch (const StatementRefused& refused) {
    if (!refused.value_refused() && !refused.sqlstate().starts_with("23")) throw;
    failure = std::current_exception();
    return true;
  }
}

// The look-ups of the batch's first `records` records, or nothing when the back office refuses a
// value of them (the failure goes to `failure`).
std::optional<BatchFound> look_up(Batches& batches, const Batch& batch, std::size_t records,
                                  const UnaskedItems& unasked, std::exception_ptr& failure) {
  std::optional<Batch> prefix;  // a copy only when it is shorter
  if (records < batch.records()) prefix = split(batch, records).first;
  const Batch& part = prefix ? *prefix : batch;
  if (part.records() == 0) return BatchFound{};
  BatchFound found;
  if (value_refused(
          [&] { found = batches.look_up_batch(coupon_keys(part), item_keys(part, unasked)); },
          failure)) {
    return std::nullopt;
  }
  return found;
}

// The longest run of records from the first whose look-ups succeed, with their answers.
struct LookedUp {
  std::size_t records = 0;
  BatchFound found;
  std::exception_ptr failure;  // of record `records`, when there is one
};

// The most of `records` for which `try_first` holds, found by halving: it holds for every count
// below the first bad one and for none from there. The last failing try is of one more.
template <typename Try>
std::size_t longest_good(std::size_t records, Try try_first) {
  if (try_first(records)) return records;
  std::size_t good = 0;
  std::size_t bad = records;
  while (bad - good > 1) {
    const std::size_t middle = good + (bad - good) / 2;
    (try_first(middle) ? good : bad) = middle;
  }
  return good;
}

LookedUp look_up_longest(Batches& batches, const Batch& batch, const UnaskedItems& unasked) {
  LookedUp result;
  std::exception_ptr last_failure;
  result.records = longest_good(batch.records(), [&](std::size_t records) {
    std::exception_ptr failure;
    std::optional<BatchFound> found = look_up(batches, batch, records, unasked, failure);
    if (!found) {
      last_failure = failure;
      return false;
    }
    result.found = std::move(*found);
    return true;
  });
  if (result.records < batch.records()) result.failure = last_failure;
  return result;
}

}  // namespace

const Batch::Line& record_line(const Batch& batch, std::size_t record) {
  for (const Batch::Line& line : batch.lines) {
    if (line.kind != Batch::Kind::kOther && record-- == 0) return line;
  }
  return batch.lines.back();
}

Foreseen foresee(Batches& batches, const Batch& batch, const InsertedBefore& before) {
  UnaskedItems unasked;
  std::vector<std::exception_ptr> why_unasked(batch.items.size());
  // Numbers refused before anything is sent are found here, without a look-up each.
  for (std::size_t i = 0; i < batch.items.size(); ++i) {
    if (!open_item(batch.items[i])) continue;
    if (value_refused([&] { batches.check_item_number(batch.items[i].num_item); },
                      why_unasked[i])) {
      unasked.insert(i);
    }
  }
  for (;;) {
    LookedUp looked_up = look_up_longest(batches, batch, unasked);
    if (looked_up.records < batch.records()) {
      const Batch::Line& line = record_line(batch, looked_up.records);
      if (line.kind == Batch::Kind::kItem && open_item(batch.items[line.record]) &&
          unasked.insert(line.record).second) {
        why_unasked[line.record] = looked_up.failure;
        continue;  // looked up again without its number
      }
    }
    std::optional<Batch> prefix;  // a copy only when it is shorter
    if (looked_up.records < batch.records()) prefix = split(batch, looked_up.records).first;
    const Batch& part = prefix ? *prefix : batch;
    bool grouped = true;
    BatchFound found = looked_up.found;
    add_inserted_before(part, found, before, ItemsUnder::kCouponRow, unasked, &grouped);
    BatchPlan plan = replay(part, found, unasked);
    Foreseen foreseen;
    foreseen.records = plan.decisions.size();
    foreseen.failure =
        foreseen.records < looked_up.records
            ? why_unasked[record_line(batch, foreseen.records).record]  // stopped at an item
            : looked_up.failure;
    foreseen.decisions = std::move(plan.decisions);
    foreseen.exact = plan.exact && grouped;
    foreseen.found = std::move(looked_up.found);
    return foreseen;
  }
}

std::optional<Refusal> first_refused(Batches& batches, const Batch& batch,
                                     std::span<const Decision> decisions,
                                     const std::string& company_code,
                                     const std::string& user_code) {
  // The inserts in file order, each with its record.
  struct Insert {
    std::size_t record;
    const Cupom* coupon;
    const ItemCupom* item;
  };
  std::vector<Insert> inserts;
  std::size_t record = 0;
  for (const Batch::Line& line : batch.lines) {
    if (line.kind == Batch::Kind::kOther) continue;
    if (record == decisions.size()) break;
    if (decisions[record] == Decision::kCouponInserted) {
      inserts.push_back({record, &batch.coupons[line.record], nullptr});
    } else if (decisions[record] == Decision::kItemInserted) {
      inserts.push_back({record, nullptr, &batch.items[line.record]});
    }
    ++record;
  }
  std::exception_ptr last_failure;
  const std::size_t good = longest_good(inserts.size(), [&](std::size_t count) {
    std::vector<const Cupom*> coupons;
    std::vector<const ItemCupom*> items;
    for (std::size_t i = 0; i < count; ++i) {
      if (inserts[i].coupon != nullptr) coupons.push_back(inserts[i].coupon);
      if (inserts[i].item != nullptr) items.push_back(inserts[i].item);
    }
    if (coupons.empty() && items.empty()) return true;
    return !value_refused([&] { batches.check_batch(coupons, company_code, user_code, items); },
                          last_failure);
  });
  if (good == inserts.size()) return std::nullopt;
  return Refusal{inserts[good].record, last_failure};
}

}  // namespace tarvelo
