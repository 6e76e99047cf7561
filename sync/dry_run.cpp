#include "sync/dry_run.h"

#include <optional>

namespace tarvelo {
namespace {

// The look-ups of the batch's first `records` records, or nothing when they fail on a link that
// holds (the failure goes to `failure`).
std::optional<BatchFound> look_up(BackOffice& banco, const Batch& batch, std::size_t records,
                                  std::exception_ptr& failure) {
  const Batch part = first_records(batch, records);
  if (part.records() == 0) return BatchFound{};
  try {
    return banco.consulta_lote(coupon_keys(part), item_keys(part));
  } catch (const std::exception&) {
    if (!banco.connected()) throw;
    failure = std::current_exception();
    return std::nullopt;
  }
}

}  // namespace

const Batch::Line& record_line(const Batch& batch, std::size_t record) {
  for (const Batch::Line& line : batch.lines) {
    if (line.kind != Batch::Kind::kOther && record-- == 0) return line;
  }
  return batch.lines.back();
}

Batch first_records(const Batch& batch, std::size_t records) {
  if (records >= batch.records()) return batch;
  Batch part;
  for (const Batch::Line& line : batch.lines) {
    if (line.kind == Batch::Kind::kOther) {
      part.lines.push_back(line);
      continue;
    }
    if (part.records() == records) break;
    part.lines.push_back(
        {line.kind, line.kind == Batch::Kind::kCoupon ? part.coupons.size() : part.items.size()});
    if (line.kind == Batch::Kind::kCoupon) {
      part.coupons.push_back(batch.coupons[line.record]);
    } else {
      part.items.push_back(batch.items[line.record]);
    }
  }
  return part;
}

Foreseen foresee(BackOffice& banco, const Batch& batch) {
  Foreseen foreseen;
  std::size_t good = batch.records();
  std::optional<BatchFound> found = look_up(banco, batch, good, foreseen.failure);
  if (!found) {
    // Halving: the longest run of records from the first whose look-ups succeed.
    std::size_t bad = good;
    good = 0;
    found = BatchFound{};
    while (bad - good > 1) {
      const std::size_t middle = good + (bad - good) / 2;
      std::exception_ptr failure;
      if (std::optional<BatchFound> answer = look_up(banco, batch, middle, failure)) {
        good = middle;
        found = std::move(answer);
      } else {
        bad = middle;
        foreseen.failure = failure;
      }
    }
  }
  foreseen.records = good;
  BatchPlan plan = replay(first_records(batch, good), *found);  // its records go with it
  foreseen.decisions = std::move(plan.decisions);
  foreseen.exact = plan.exact;
  return foreseen;
}

}  // namespace tarvelo
