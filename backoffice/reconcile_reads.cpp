#include "backoffice/reconcile_reads.h"

#include <array>
#include <deque>
#include <map>
#include <optional>
#include <string_view>

#include "backoffice/database_error.h"
#include "backoffice/number.h"
#include "backoffice/reconcile_statements.h"
#include "backoffice/text_array.h"

namespace tarvelo {
namespace {

constexpr std::size_t kCouponValues = std::size(kCouponColumns);
constexpr std::size_t kItemValues = std::size(kItemColumns);

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

bool real_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int parts[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 5, 8};
  const std::size_t widths[3] = {4, 2, 2};
  for (int p = 0; p < 3; ++p) {
    for (std::size_t i = 0; i < widths[p]; ++i) {
      const char c = text[starts[p] + i];
      if (c < '0' || c > '9') return false;
      parts[p] = parts[p] * 10 + (c - '0');
    }
  }
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const auto [year, month, day] = parts;
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  return day <= kDays[month - 1] + (month == 2 && leap(year) ? 1 : 0);
}

namespace {

// A value of the file as it goes to the server: its bound text, or none when it is no value of
// its column, which then differs whatever the row holds.
struct Bound {
  std::optional<std::string> value;
  std::string shown;  // what a difference says the file holds
};

// What an answer needs of a record sent: the file's values as shown, and which were none.
struct RecordSent {
  std::vector<std::string> shown;
  std::vector<bool> unreadable;
};

struct BatchSent {
  std::vector<RecordSent> coupons;
  std::vector<RecordSent> items;
  std::vector<bool> compared;  // of each item
};

std::size_t place_of(const Result& rows, int row, std::size_t size) {
  const long place = rows.number(row, 1);
  if (place < 1 || static_cast<std::size_t>(place) > size) {
    throw DatabaseError("the server misplaced a key");
  }
  return static_cast<std::size_t>(place - 1);
}

// Of a row of kind 0 or 1: the columns that differ, from its values that begin at `first`.
template <std::size_t N>
std::vector<ValueDifference> differences_of(const Result& rows, int row, int first,
                                            const char* const (&columns)[N],
                                            const RecordSent& sent) {
  std::vector<ValueDifference> found;
  for (std::size_t c = 0; c < N; ++c) {
    const std::string value = rows.text(row, first + static_cast<int>(c));
    if (!value.empty() || sent.unreadable[c]) {
      found.push_back({columns[c], sent.shown[c], value.empty() ? value : value.substr(1)});
    }
  }
  return found;
}

// A stored value as kind 3 gives it, after its "=".
std::string stored_value(const Result& rows, int row, int column) {
  const std::string value = rows.text(row, column);
  return value.empty() ? value : value.substr(1);
}

}  // namespace

struct ReconcileReads::Parts {
  explicit Parts(const ColumnTypes& types) : types(types), statements(types) {}

  // A number for `column`, whole where the column holds whole numbers only.
  std::optional<std::string> number(std::string_view text, const char* column) const {
    std::optional<std::string> value = canonical_number(text);
    if (!value || !whole_number_column(types, column) || value->find('.') == std::string::npos) {
      return value;
    }
    const std::optional<std::string_view> whole = whole_number(*value);
    if (!whole) return std::nullopt;
    return std::string(*whole);
  }
  // A key: refused as the run's look-up refuses it.
  std::string key(std::string_view text, const char* column) const {
    const std::string value = number_parameter(text, column);
    if (value.find('.') == std::string::npos || !whole_number_column(types, column)) return value;
    return whole_number_parameter(value, column);
  }
  Bound numeric_value(std::string_view text, const char* column) const {
    std::optional<std::string> value = number(text, column);
    const std::string shown = value ? *value : std::string(text);
    return {std::move(value), shown};
  }
  static Bound date_value(const std::string& text) {
    if (!real_date(text)) return {std::nullopt, text};
    return {text, text};
  }
  static Bound text_value(const std::string& text) {
    if (text.find('\0') != std::string::npos) return {std::nullopt, text};
    return {text, text};
  }

  const ColumnTypes types;
  const ReconcileStatements statements;
  std::deque<BatchSent> sent;
};

namespace {

void add(TextArray& array, RecordSent& record, const Bound& bound) {
  if (bound.value) {
    array.add(*bound.value);
  } else {
    array.add_null();
  }
  record.shown.push_back(bound.shown);
  record.unreadable.push_back(!bound.value);
}

}  // namespace

ReconcileReads::ReconcileReads(BackOffice& banco) : banco_(banco) {
  const std::array<std::string, 2> tables{"sys_cupom_doc", "sys_cupom_pro"};
  const std::array calls{Connection::Call{kEndSettingsTransaction, {}},
                         Connection::Call{kBeginReconcile, {}},
                         Connection::Call{kColumnTypes, tables}};
  banco_.send_reads(calls);
  const std::vector<Result> results = banco_.read_answers();
  const Result& rows = results.back();
  ColumnTypes types;
  for (int row = 0; row < rows.rows(); ++row) {
    types[rows.text(row, 0)] =
        column_type_of(rows.text(row, 1), rows.text(row, 2), rows.text(row, 3), rows.text(row, 4),
                       rows.text(row, 5), rows.text(row, 6));
  }
  try {
    parts_ = std::make_unique<Parts>(types);
  } catch (...) {
    end();
    throw;
  }
}

ReconcileReads::~ReconcileReads() {
  if (!parts_) return;
  try {
    const std::array calls{Connection::Call{kRollback, {}}};
    banco_.send_reads(calls);
    banco_.read_answers();
  } catch (...) {
    // the session went, and its transaction with it
  }
}

void ReconcileReads::send(std::span<const Cupom* const> coupons,
                          std::span<const ItemCupom* const> items, const std::string& empresa) {
  const Parts& p = *parts_;
  BatchSent sent;
  std::vector<TextArray> doc(6);
  for (const Cupom* cupom : coupons) {
    RecordSent& record = sent.coupons.emplace_back();
    doc[0].add(p.key(cupom->cupom, "dcf_numero_cupom"));
    doc[1].add(text_parameter(cupom->serie, "dcf_serie_ecf"));
    const Bound date = Parts::date_value(cupom->data);
    add(doc[2], record, date);
    record.shown.push_back(date.shown);
    record.unreadable.push_back(!date.value);
    add(doc[3], record, p.numeric_value(cupom->liquido, "dcf_valor_entrada"));
    add(doc[4], record, p.numeric_value(cupom->desc, "dcf_valor_desconto"));
    record.shown.push_back(empresa);
    record.unreadable.push_back(false);
    doc[5].add(is_cancelled(*cupom) ? "t" : "f");
    record.shown.push_back(is_cancelled(*cupom) ? "S" : "");
    record.unreadable.push_back(false);
  }
  std::vector<TextArray> pro(7);
  for (const ItemCupom* item : items) {
    std::optional<std::string> number;
    try {
      number = p.key(item->num_item, "pcf_item");
    } catch (const StatementRefused&) {
      // A run never looks up a cancelled item, whatever its number.
      if (item->cancelado == "N") throw;
    }
    sent.compared.push_back(number.has_value());
    if (!number) continue;
    RecordSent& record = sent.items.emplace_back();
    pro[0].add(p.key(item->coo_doc, "dcf_numero_cupom"));
    pro[1].add(text_parameter(item->serie, "dcf_serie_ecf"));
    pro[2].add(*number);
    add(pro[3], record, p.numeric_value(item->cod_produto, "pcf_cod_produto"));
    add(pro[4], record, p.numeric_value(item->quantidade, "pcf_quantidade"));
    add(pro[5], record, p.numeric_value(item->TotalLiquido, "pcf_tpreco_venda"));
    add(pro[6], record, Parts::text_value(item->Aliq));
  }
  std::array<std::string, 14> values;
  values[0] = p.key(empresa, "dcf_empresa");
  for (std::size_t i = 0; i < doc.size(); ++i) values[1 + i] = doc[i].take();
  for (std::size_t i = 0; i < pro.size(); ++i) values[7 + i] = pro[i].take();
  const std::array calls{Connection::Call{p.statements.batch(), values}};
  banco_.send_reads(calls);
  parts_->sent.push_back(std::move(sent));
}

ReconcileFound ReconcileReads::answer() {
  const BatchSent sent = std::move(parts_->sent.front());
  parts_->sent.pop_front();
  const std::vector<Result> results = banco_.read_answers();
  const Result& rows = results.front();
  ReconcileFound found;
  found.coupons.resize(sent.coupons.size());
  std::vector<ItemAnswer> compared(sent.items.size());
  std::map<std::size_t, ItemGroup> groups;  // by their first item's place
  for (int row = 0; row < rows.rows(); ++row) {
    const std::string kind = rows.text(row, 0);
    if (kind == "0") {
      const std::size_t place = place_of(rows, row, sent.coupons.size());
      CouponAnswer& coupon = found.coupons[place];
      coupon.numero = rows.text(row, 3);
      coupon.serie = rows.text(row, 4);
      const std::string key = rows.text(row, 2);
      if (key.empty()) continue;
      coupon.keys.push_back(key);
      coupon.has_items = rows.text(row, 5) == "true";
      coupon.differences = differences_of(rows, row, 6, kCouponColumns, sent.coupons[place]);
    } else if (kind == "1") {
      const std::size_t place = place_of(rows, row, sent.items.size());
      ItemAnswer& item = compared[place];
      item.group = static_cast<std::size_t>(rows.number(row, 4));
      const std::string key = rows.text(row, 2);
      if (key.empty()) continue;
      item.keys.push_back(key + "/" + rows.text(row, 3));
      item.differences = differences_of(rows, row, 6, kItemColumns, sent.items[place]);
    } else if (kind == "2") {
      ItemGroup& group = groups[place_of(rows, row, sent.items.size())];
      group.rows = rows.number(row, 2);
      group.open_rows = rows.number(row, 3);
      group.numero = rows.text(row, 4);
      group.serie = rows.text(row, 5);
    } else {
      StoredItem extra{rows.text(row, 2), rows.text(row, 3), {}};
      for (std::size_t c = 0; c < kItemValues; ++c) {
        extra.values.push_back(stored_value(rows, row, 6 + static_cast<int>(c)));
      }
      groups[place_of(rows, row, sent.items.size())].extra.push_back(std::move(extra));
    }
  }
  for (CouponAnswer& coupon : found.coupons) {
    if (coupon.keys.size() != 1) coupon.differences.clear();
  }
  // Groups by their place in the answer, items naming theirs.
  std::map<std::size_t, std::size_t> index;
  for (auto& [first, group] : groups) {
    index[first] = found.groups.size();
    found.groups.push_back(std::move(group));
  }
  std::size_t next = 0;
  for (const bool is_compared : sent.compared) {
    if (!is_compared) {
      found.items.push_back({.compared = false});
      continue;
    }
    ItemAnswer item = std::move(compared[next++]);
    const auto group = index.find(item.group - 1);
    if (group == index.end()) throw DatabaseError("the server did not answer every key");
    item.group = group->second;
    if (item.keys.size() != 1) item.differences.clear();
    found.items.push_back(std::move(item));
  }
  return found;
}

std::vector<StoredCoupon> ReconcileReads::outside(const SeriesSpan& span) {
  TextArray first;
  TextArray last;
  for (const NumberRun& run : span.numbers) {
    first.add(std::to_string(run.first));
    last.add(std::to_string(run.last));
  }
  TextArray others;
  for (const std::string& number : span.other_numbers) others.add(number);
  const std::array<std::string, 8> values{span.serie,
                                          std::to_string(span.least),
                                          std::to_string(span.greatest),
                                          span.first_date,
                                          span.last_date,
                                          first.take(),
                                          last.take(),
                                          others.take()};
  const std::array calls{Connection::Call{parts_->statements.span(), values}};
  banco_.send_reads(calls);
  const std::vector<Result> results = banco_.read_answers();
  const Result& rows = results.front();
  std::vector<StoredCoupon> coupons;
  for (int row = 0; row < rows.rows(); ++row) {
    StoredCoupon& coupon = coupons.emplace_back();
    coupon.dcf_numero = rows.text(row, 0);
    coupon.numero = rows.text(row, 1);
    for (std::size_t c = 0; c < kCouponValues; ++c) {
      coupon.values.push_back(rows.text(row, 2 + static_cast<int>(c)));
    }
  }
  return coupons;
}

std::vector<ReconcileReads::NumberedItem> ReconcileReads::items_of(
    const std::string& serie, std::span<const std::string> numbers) {
  TextArray list;
  for (const std::string& number : numbers) list.add(number);
  const std::array<std::string, 2> values{serie, list.take()};
  const std::array calls{Connection::Call{parts_->statements.items_of(), values}};
  banco_.send_reads(calls);
  const std::vector<Result> results = banco_.read_answers();
  const Result& rows = results.front();
  std::vector<NumberedItem> items;
  for (int row = 0; row < rows.rows(); ++row) {
    NumberedItem& item = items.emplace_back();
    item.numero = rows.text(row, 0);
    item.item = {rows.text(row, 1), rows.text(row, 2), {}};
    for (std::size_t c = 0; c < kItemValues; ++c) {
      item.item.values.push_back(rows.text(row, 3 + static_cast<int>(c)));
    }
  }
  return items;
}

void ReconcileReads::end() {
  const std::array calls{Connection::Call{kEndReconcile, {}}};
  banco_.send_reads(calls);
  banco_.read_answers();
  parts_.reset();
}

}  // namespace tarvelo
