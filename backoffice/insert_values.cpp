#include "backoffice/insert_values.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <utility>

#include "backoffice/batch_statements.h"
#include "backoffice/session.h"
#include "backoffice/statements.h"
#include "backoffice/text_array.h"

namespace tarvelo {
namespace {

// A batch's coupons as the batch inserts take them: the arrays of each run of coupons alike
// (cancelled coupons name one column more), in the coupons' order.
struct CouponRuns {
  std::vector<std::vector<std::string>> values;
  std::vector<bool> cancelled;
  std::vector<std::size_t> rows;  // of each run, and of them the open coupons
  std::vector<std::size_t> open;
};

// The arrays of a batch's values, each bound by the session.
class Arrays {
 public:
  explicit Arrays(Session& session) : session_(session) {}

  // With `one_run`, all of them in one run of the statement that names dcf_cancelado, NULL for
  // an open coupon.
  CouponRuns coupons(std::span<const Cupom* const> coupons, const std::string& company_code,
                     const std::string& user_code, bool one_run) {
    CouponRuns runs;
    std::vector<TextArray> columns;
    std::size_t rows = 0;
    std::size_t open = 0;
    for (std::size_t i = 0; i < coupons.size(); ++i) {
      ++rows;
      if (!is_cancelled(*coupons[i])) ++open;
      const bool cancelled = one_run || is_cancelled(*coupons[i]);
      add_coupon_row(columns, *coupons[i], company_code, user_code, cancelled, one_run);
      const bool next_alike =
          i + 1 < coupons.size() && (one_run || is_cancelled(*coupons[i + 1]) == cancelled);
      if (!next_alike) {
        runs.values.push_back(take_all(columns));
        runs.cancelled.push_back(cancelled);
        runs.rows.push_back(std::exchange(rows, 0));
        runs.open.push_back(std::exchange(open, 0));
      }
    }
    return runs;
  }

  // A batch's items as the batch item statements take them. To try them: each item's coupon
  // number and series, then the item insert's columns but the key. To insert them: the coupons
  // whose keys the server finds, each once (none when `keyed`: every item has its coupon's key
  // in `open_keys`), each item's key where `open_keys` gives one, unless keyed the position of its
  // coupon among those, then the same columns.
  std::vector<std::string> items(std::span<const ItemCupom* const> items, bool insert,
                                 std::span<const std::string_view> open_keys, bool keyed) {
    const bool searched = insert && !keyed;
    const std::size_t first = 2 + (insert ? 1 : 0) + (searched ? 1 : 0);
    std::vector<TextArray> columns(std::size(kItemInsert) + first - 1);
    // the coupons searched, by number and series as the file gives them
    std::map<std::pair<std::string_view, std::string_view>, std::size_t> coupons;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const ItemCupom& item = *items[i];
      const bool has_key = insert && i < open_keys.size() && !open_keys[i].empty();
      if (!insert) add_coupon(columns, item);
      if (has_key) columns[2].add(session_.bound(kItemInsert[0].parameter, open_keys[i]));
      if (insert && !has_key) columns[2].add_null();
      if (searched && has_key) columns[3].add_null();
      if (searched && !has_key) {
        const auto [coupon, added] =
            coupons.try_emplace({item.coo_doc, item.serie}, coupons.size() + 1);
        if (added) add_coupon(columns, item);
        columns[3].add(std::to_string(coupon->second));
      }
      for (std::size_t c = 1; c < std::size(kItemInsert); ++c) {
        const Column<ItemValues>& column = kItemInsert[c];
        columns[c + first - 1].add(session_.bound(column.parameter, column.value({{}, item})));
      }
    }
    return take_all(columns);
  }

 private:
  // A coupon's values into `columns`, as wide as its run's statement names them.
  void add_coupon_row(std::vector<TextArray>& columns, const Cupom& cupom,
                      const std::string& company_code, const std::string& user_code, bool cancelled,
                      bool one_run) {
    const auto row = texts_of(kCupomDocInsert, CupomDocValues{cupom, company_code, user_code});
    columns.resize(cancelled ? row.size() : row.size() - 1);
    for (std::size_t c = 0; c + 1 < row.size(); ++c) {
      columns[c].add(session_.bound(kCupomDoc[c], row[c]));
    }
    if (is_cancelled(cupom)) {
      columns.back().add(session_.bound(kCupomDoc[row.size() - 1], row.back()));
    } else if (one_run) {
      columns.back().add_null();
    }
  }

  // An item's coupon number and series into the first two of `columns`.
  void add_coupon(std::vector<TextArray>& columns, const ItemCupom& item) {
    columns[0].add(session_.bound(kCupomSerie[0], item.coo_doc));
    columns[1].add(item.serie);
  }

  Session& session_;
};

}  // namespace

BatchCalls batch_calls(Session& session, BatchUse use, std::span<const Cupom* const> coupons,
                       const std::string& company_code, const std::string& user_code,
                       std::span<const ItemCupom* const> items,
                       std::span<const std::string_view> open_keys) {
  const BatchStatements& statements = session.batch_statements();
  const bool insert = use == BatchUse::kInsert;
  const bool default_null = session.catalog().open_coupons_default_null();
  Arrays arrays(session);
  CouponRuns runs = arrays.coupons(coupons, company_code, user_code, insert && default_null);
  BatchCalls batch{std::move(runs.values), {}};
  std::vector<std::vector<std::string>>& values = batch.values;
  const bool keyed = insert && open_keys.size() == items.size() &&
                     std::none_of(open_keys.begin(), open_keys.end(),
                                  [](std::string_view open_key) { return open_key.empty(); });
  if (insert) {
    // The inserts fail unless the server adds the rows counted here (see counted()).
    for (std::size_t i = 0; i < runs.cancelled.size(); ++i) {
      values[i].push_back(std::to_string(runs.rows[i]));
      // Open as the look-ups count them only where the column's default stores NULL.
      values[i].push_back(default_null ? std::to_string(runs.open[i]) : "-1");
    }
  }
  if (!items.empty()) values.push_back(arrays.items(items, insert, open_keys, keyed));
  if (insert && !items.empty()) values.back().push_back(std::to_string(items.size()));
  for (std::size_t i = 0; i < runs.cancelled.size(); ++i) {
    const bool cancelled = runs.cancelled[i];
    batch.calls.push_back(
        {insert ? statements.insert_coupons(cancelled) : statements.check_coupons(cancelled),
         values[i]});
  }
  if (!items.empty()) {
    batch.calls.push_back(
        {insert ? statements.insert_items(keyed) : statements.check_items(), values.back()});
  }
  return batch;
}

}  // namespace tarvelo
