#include "sync/reconcile.h"

#include <charconv>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backoffice/reads.h"
#include "backoffice/reconcile_statements.h"
#include "sync/batch.h"
#include "sync/coupon_numbers.h"
#include "sync/line_reader.h"
#include "sync/pass_file.h"
#include "sync/record_rules.h"
#include "sync/run_lock.h"

namespace tarvelo {
namespace {

std::optional<long long> whole(std::string_view text) {
  long long n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
  return n;
}

// What the file holds of one series, as the server compares it.
struct SeriesState {
  CouponNumbers coupons;       // of its coupon lines
  CouponNumbers items;         // of its item lines' coupons
  CouponNumbers stored_items;  // of its coupon lines whose one row has items
  std::optional<long long> least;
  std::optional<long long> greatest;
  std::string first_date;
  std::string last_date;
  // Of each coupon whose items the file has: the stored items under its rows that none of its
  // item lines so far names.
  std::map<std::string, std::set<StoredItem>> not_named;
};

template <std::size_t N>
std::vector<std::pair<std::string, std::string>> by_column(const char* const (&columns)[N],
                                                           const std::vector<std::string>& values) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::size_t c = 0; c < N && c < values.size(); ++c)
    pairs.emplace_back(columns[c], values[c]);
  return pairs;
}

class Pass {
 public:
  Pass(SyncHost& host, const ReconcileRequest& request) : host_(host), request_(request) {}

  void compare(const Batch& batch, const ReconcileFound& found) {
    std::size_t coupon = 0;
    std::size_t item = 0;
    for (const Batch::Line& line : batch.lines) {
      ++lines_;
      if (line.kind == Batch::Kind::kCoupon) {
        compare(batch.coupons[line.record], found.coupons.at(coupon++));
      } else if (line.kind == Batch::Kind::kItem) {
        const ItemAnswer& answer = found.items.at(item++);
        ++items_;
        if (answer.compared) {
          compare(batch.items[line.record], answer, found.groups.at(answer.group));
        }
      }
      line_done();
    }
    for (const ItemGroup& group : found.groups) named(group);
  }

  // The reads of the rows of each series that the file does not hold, on their way, in order.
  struct SeriesReads {
    const std::string* serie;
    std::optional<Reads::Sent> outside;
    std::optional<Reads::Sent> items;
  };
  std::vector<SeriesReads> send_rest(Reads& reads) const {
    std::vector<SeriesReads> sent;
    for (const auto& [serie, state] : series_) {
      SeriesReads& series = sent.emplace_back(SeriesReads{&serie, std::nullopt, std::nullopt});
      if (state.least && !state.first_date.empty()) {
        const std::vector<NumberRun> runs = state.coupons.runs();
        const std::vector<std::string> others = state.coupons.others();
        series.outside = reads.send_outside({serie, *state.least, *state.greatest, state.first_date,
                                             state.last_date, runs, others});
      }
      const std::vector<std::string> without = state.stored_items.without(state.items);
      if (!without.empty()) series.items = reads.send_items_of(serie, without);
    }
    return sent;
  }
  // Their answers, and the stored items that no item line named.
  void take_rest(Reads& reads, std::vector<SeriesReads> sent) {
    for (SeriesReads& series : sent) {
      const std::string& serie = *series.serie;
      if (series.outside) {
        for (const StoredCoupon& stored : reads.take_outside(std::move(*series.outside))) {
          found({.kind = DifferenceKind::kCouponNotInFile,
                 .serie = serie,
                 .cupom = stored.numero,
                 .keys = {stored.dcf_numero},
                 .values = by_column(kCouponColumns, stored.values)});
        }
      }
      if (series.items) {
        for (const NumberedItem& stored : reads.take_items_of(std::move(*series.items))) {
          not_in_file(serie, stored.numero, stored.item);
        }
      }
      for (const auto& [numero, items] : series_.at(serie).not_named) {
        for (const StoredItem& stored : items) not_in_file(serie, numero, stored);
      }
    }
  }

  std::int64_t coupons() const { return coupons_; }
  std::int64_t items() const { return items_; }

 private:
  void found(Difference difference) {
    if (request_.counts != nullptr) request_.counts->add(difference);
    if (request_.difference) request_.difference(difference);
  }

  // A difference of `kind` for each value, as `base` says of its record.
  void found_values(const Difference& base, DifferenceKind kind,
                    const std::vector<ValueDifference>& values) {
    for (const ValueDifference& value : values) {
      Difference difference = base;
      difference.kind = kind;
      difference.column = value.column;
      difference.in_file = value.in_file;
      difference.stored = value.stored;
      found(std::move(difference));
    }
  }

  void line_done() {
    if (request_.counts != nullptr) {
      request_.counts->lines = lines_;
      request_.counts->coupons = coupons_;
      request_.counts->items = items_;
    }
    host_.set_progress_position(lines_);
    host_.process_pending_messages();
  }

  void compare(const Cupom& cupom, const CouponAnswer& answer) {
    ++coupons_;
    SeriesState& state = series_[answer.serie];
    const bool first = state.coupons.insert(answer.numero);
    if (const std::optional<long long> n = whole(answer.numero)) {
      state.least = std::min(state.least.value_or(*n), *n);
      state.greatest = std::max(state.greatest.value_or(*n), *n);
    }
    if (real_date(cupom.data)) {
      if (state.first_date.empty() || cupom.data < state.first_date) state.first_date = cupom.data;
      if (cupom.data > state.last_date) state.last_date = cupom.data;
    }
    Difference base{
        .line = lines_, .serie = cupom.serie, .cupom = cupom.cupom, .keys = answer.keys};
    if (answer.keys.empty()) {
      base.kind = DifferenceKind::kCouponMissing;
      return found(std::move(base));
    }
    if (answer.keys.size() > 1) {
      // Told once a coupon, however often the file holds it.
      if (!first) return;
      base.kind = DifferenceKind::kCouponStoredTwice;
      return found(std::move(base));
    }
    if (answer.has_items) state.stored_items.insert(answer.numero);
    found_values(base, DifferenceKind::kCouponDiffers, answer.differences);
  }

  void compare(const ItemCupom& item, const ItemAnswer& answer, const ItemGroup& group) {
    Difference base{.line = lines_,
                    .serie = item.serie,
                    .cupom = item.coo_doc,
                    .item = item.num_item,
                    .keys = answer.keys};
    if (answer.keys.empty()) {
      // Left out by a run: no difference.
      if (!open_item(item) || (group.open_rows == 0 && group.rows > 0)) return;
      base.kind = DifferenceKind::kItemMissing;
      base.reason = group.rows == 0       ? MissingItemReason::kCouponNotStored
                    : group.open_rows > 1 ? MissingItemReason::kCouponStoredTwice
                                          : MissingItemReason::kWouldInsert;
      return found(std::move(base));
    }
    if (answer.keys.size() > 1) {
      base.kind = DifferenceKind::kItemStoredTwice;
      return found(std::move(base));
    }
    std::vector<ValueDifference> differences = answer.differences;
    // The back office holds only items sold: a run inserts an item whose flag is "N" alone.
    if (!open_item(item)) differences.push_back({"cancelado", item.cancelado, "N"});
    found_values(base, DifferenceKind::kItemDiffers, differences);
  }

  // A coupon's stored items that none of its item lines names are those that no batch's lines
  // of it named.
  void named(const ItemGroup& group) {
    SeriesState& state = series_[group.serie];
    const std::set<StoredItem> extra(group.extra.begin(), group.extra.end());
    if (state.items.insert(group.numero)) {
      if (!extra.empty()) state.not_named.emplace(group.numero, extra);
      return;
    }
    const auto before = state.not_named.find(group.numero);
    if (before == state.not_named.end()) return;
    std::set<StoredItem> still;
    for (const StoredItem& stored : before->second) {
      if (extra.contains(stored)) still.insert(stored);
    }
    if (still.empty()) {
      state.not_named.erase(before);
    } else {
      before->second = std::move(still);
    }
  }

  void not_in_file(const std::string& serie, const std::string& numero, const StoredItem& stored) {
    found({.kind = DifferenceKind::kItemNotInFile,
           .serie = serie,
           .cupom = numero,
           .item = stored.pcf_item,
           .keys = {stored.pcf_numero + "/" + stored.pcf_item},
           .values = by_column(kItemColumns, stored.values)});
  }

  SyncHost& host_;
  const ReconcileRequest& request_;
  std::int64_t lines_ = 0;
  std::int64_t coupons_ = 0;
  std::int64_t items_ = 0;
  std::map<std::string, SeriesState> series_;
};

std::vector<const Cupom*> coupons_of(const Batch& batch) {
  std::vector<const Cupom*> coupons;
  for (const Cupom& cupom : batch.coupons) coupons.push_back(&cupom);
  return coupons;
}

std::vector<const ItemCupom*> items_of(const Batch& batch) {
  std::vector<const ItemCupom*> items;
  for (const ItemCupom& item : batch.items) items.push_back(&item);
  return items;
}

// A batch whose comparison is on its way.
struct BatchSent {
  Batch batch;
  Reads::Sent sent;
};

// The file's batches compared in order, each batch's reads sent before the answer of the one
// before is read, so that the server reads while the batch before is compared.
void compare_file(Pass& pass, Reads& reads, LineReader& reader, std::size_t size,
                  const std::string& company_code) {
  BatchReader batches(reader, size);
  std::deque<BatchSent> on_their_way;
  Batch next;
  auto compare_oldest = [&] {
    BatchSent& oldest = on_their_way.front();
    pass.compare(oldest.batch, reads.take_batch(std::move(oldest.sent)));
    on_their_way.pop_front();
  };
  while (batches.next(next)) {
    Reads::Sent sent = reads.send_batch(coupons_of(next), items_of(next), company_code);
    on_their_way.push_back({std::move(next), std::move(sent)});
    next = Batch{};
    if (on_their_way.size() > 1) compare_oldest();
  }
  while (!on_their_way.empty()) compare_oldest();
  batches.rethrow_failure();
}

// The reads' transaction from its beginning, rolled back when the reconcile ends without its end.
class ReadTransaction {
 public:
  explicit ReadTransaction(Reads& reads) : reads_(reads) { reads_.begin(); }
  ~ReadTransaction() { reads_.roll_back(); }
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

 private:
  Reads& reads_;
};

}  // namespace

ReconcileOutcome reconcile(SyncHost& host, BackOffice& back_office,
                           const ReconcileRequest& request) {
  std::set<std::string> series;
  host.set_progress_maximum(count_lines_and_series(request.input_file, request.codepage, series));
  if (blank_code(request.company_code)) {
    back_office.rows().consulta_ult_cupom_serv();
    return ReconcileOutcome::kCompanyMissing;
  }
  // The run's first contact and its locks, held from before the first read to the end.
  const BackOffice::FirstContact contact = back_office.first_contact(series);
  RunLock lock(back_office, series,
               request.keep_session ? RunLock::Release::kUnlock : RunLock::Release::kEndSession,
               contact.locks_held);
  lock.wait(host);
  PassFile file(request.input_file, request.codepage, series);
  Reads& reads = back_office.reads();
  const ReadTransaction transaction(reads);
  Pass pass(host, request);
  compare_file(pass, reads, file.reader, static_cast<std::size_t>(request.batch),
               request.company_code);
  file.reader.read_rest();
  // The last reads and the transaction's end in one round trip.
  std::vector<Pass::SeriesReads> rest = pass.send_rest(reads);
  reads.end();
  pass.take_rest(reads, std::move(rest));
  lock.release();
  if (request.counts != nullptr) request.counts->read_to_end = true;
  return ReconcileOutcome::kCompared;
}

}  // namespace tarvelo
