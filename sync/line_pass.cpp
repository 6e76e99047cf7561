#include "sync/line_pass.h"

#include <exception>
#include <stdexcept>

#include "backoffice/interrupted.h"
#include "mfd/decoder.h"

namespace tarvelo {
namespace {

// The host refused the log lines of records that were committed.
class LogLost : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Rethrowing is how the text is reached; a failure that is no std::exception passes through to the
// caller.
std::string message_of(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return error.what();
  }
}

// A refused log's message, and what lines `first` to `last` committed all the same.
std::string committed_all_the_same(const std::exception_ptr& failure, std::int64_t first,
                                   std::int64_t last, std::int64_t coupons, std::int64_t items) {
  return message_of(failure) + ". Lines " + std::to_string(first) + " to " + std::to_string(last) +
         " were committed all the same: " + std::to_string(coupons) + " coupons and " +
         std::to_string(items) + " items inserted.";
}

}  // namespace

void LinePass::log(const Cupom& cupom) { host_.append_log(texto_log(cupom)); }

void LinePass::log(const ItemCupom& item) {
  last_product_code_ = item.cod_produto;
  host_.append_log(texto_log(item));
}

void LinePass::log(const Batch& batch, const Batch::Line& line) {
  if (line.kind == Batch::Kind::kCoupon) return log(batch.coupons[line.record]);
  log(batch.items[line.record]);
}

void LinePass::count(Decision decision) {
  if (decision == Decision::kCouponInserted) ++inserted_;
  if (counts_ != nullptr) counts_->add(decision);
}

void LinePass::line_done() {
  // Counted before the host is called, so an interruption thrown from there finds this line
  // already in the totals.
  if (counts_ != nullptr) ++counts_->lines;
  ++lines_;
  host_.set_progress_position(lines_);
  host_.process_pending_messages();
}

void LinePass::show(const Batch& batch, std::span<const Decision> decisions, std::size_t end) {
  std::size_t record = 0;
  for (const Batch::Line& line : batch.lines) {
    if (line.kind != Batch::Kind::kOther) {
      // Tested on a record only, so other lines just before record `end` are still stepped.
      if (record == end) return;
      log(batch, line);
      count(decisions[record++]);
    }
    line_done();
  }
}

void LinePass::show_committed(std::span<const Committed> batches,
                              const std::function<std::vector<Committed>()>& also_committed) {
  const std::int64_t first_line = lines_ + 1;
  std::exception_ptr log_failure;
  std::exception_ptr interruption;
  std::int64_t coupons = 0;
  std::int64_t items = 0;
  auto show_all = [&](std::span<const Committed> shown) {
    for (const auto& [batch, decisions] : shown) {
      std::size_t record = 0;
      for (const Batch::Line& line : batch.lines) {
        if (line.kind != Batch::Kind::kOther) {
          if (!log_failure) {
            try {
              log(batch, line);
            } catch (...) {
              log_failure = std::current_exception();
            }
          }
          coupons += decisions[record] == Decision::kCouponInserted;
          items += decisions[record] == Decision::kItemInserted;
          count(decisions[record++]);
        }
        try {
          line_done();
        } catch (const Interrupted&) {
          interruption = std::current_exception();
        }
      }
    }
  };
  show_all(batches);
  if ((log_failure || interruption) && also_committed) show_all(also_committed());
  if (log_failure) {
    throw LogLost(committed_all_the_same(log_failure, first_line, lines_, coupons, items));
  }
  if (interruption) std::rethrow_exception(interruption);
}

}  // namespace tarvelo
