#include "backoffice/reads.h"

#include <array>
#include <map>
#include <utility>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "backoffice/database_error.h"
#include "backoffice/number.h"
#include "backoffice/reconcile_statements.h"
#include "backoffice/session.h"
#include "backoffice/session_catalog.h"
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

// `count` stored values of a row as they stand, from column `first` on.
std::vector<std::string> stored_values(const Result& rows, int row, int first, std::size_t count) {
  std::vector<std::string> values;
  for (std::size_t c = 0; c < count; ++c)
    values.push_back(rows.text(row, first + static_cast<int>(c)));
  return values;
}

// A stored value as kind 3 gives it, after its "=".
std::string stored_value(const Result& rows, int row, int column) {
  const std::string value = rows.text(row, column);
  return value.empty() ? value : value.substr(1);
}

}  // namespace

struct Reads::Parts {
  Parts(const ColumnTypes& types, std::uint64_t connection)
      : types(types), statements(types), connection(connection) {}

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
  const std::uint64_t connection;     // the session's connection the transaction is on
  std::optional<ReadId> beginning{};  // the transaction's beginning, until its answer is read
};

struct Reads::Sent::Parts {
  Parts(Session& session, ReadId read, Kind kind) : session(session), read(read), kind(kind) {}

  Session& session;
  const ReadId read;
  const Kind kind;
  BatchSent batch{};  // of a batch's comparison
};

Reads::Sent::Sent() = default;
Reads::Sent::Sent(Sent&&) noexcept = default;
Reads::Sent& Reads::Sent::operator=(Sent&&) noexcept = default;
Reads::Sent::~Sent() {
  if (parts_) parts_->session.book().forget(parts_->read.number);
}
ReadId Reads::Sent::read() const { return parts_ ? parts_->read : ReadId{}; }

// What a read gave: the results, which own the rows, and what its answer needs.
struct Reads::Taken {
  std::vector<Result> results{};
  std::unique_ptr<Sent::Parts> sent{};
  const Result& rows() const { return results.front(); }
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

// `calls` sent and answered, behind whatever is on its way.
std::vector<Result> read_now(Session& session, std::span<const Connection::Call> calls) {
  LedgerBook& book = session.book();
  return book.take(book.send_read(calls));
}

}  // namespace

Reads::Reads(Session& session) : session_(session) {}

Reads::~Reads() = default;

void Reads::begin() {
  if (parts_) throw std::logic_error("a reconcile's transaction is under way");
  session_.open();
  auto parts = std::make_unique<Parts>(session_.column_types(), session_.connection_number());
  const std::array calls{Connection::Call{kEndSettingsTransaction, {}},
                         Connection::Call{kBeginReconcile, {}}};
  parts->beginning = session_.book().send_read(calls);
  parts_ = std::move(parts);
}

void Reads::begun_answered() {
  if (!parts_ || !parts_->beginning) return;
  const ReadId beginning = *parts_->beginning;
  parts_->beginning.reset();
  session_.book().take(beginning);
}

Reads::Sent Reads::on_its_way(ReadId read, Kind kind) {
  Sent sent;
  sent.parts_ = std::make_unique<Sent::Parts>(session_, read, kind);
  return sent;
}

Reads::Taken Reads::taken(Sent sent, Kind kind) {
  if (!sent.parts_ || sent.parts_->kind != kind) {
    throw std::logic_error("a read taken otherwise than it was sent");
  }
  begun_answered();
  Taken taken{.sent = std::move(sent.parts_)};
  taken.results = session_.book().take(taken.sent->read);
  return taken;
}

bool Reads::on_its_session() const {
  return parts_ && session_.is_open() && session_.connection_number() == parts_->connection;
}

Reads::Parts& Reads::begun() {
  if (!on_its_session()) {
    throw std::logic_error("no reconcile's transaction is under way on the session");
  }
  return *parts_;
}

void Reads::roll_back() noexcept {
  const bool under_way = on_its_session();
  if (parts_ && parts_->beginning) session_.book().forget(parts_->beginning->number);
  parts_.reset();
  if (!under_way) return;
  try {
    read_now(session_, std::array{Connection::Call{kRollback, {}}});
  } catch (...) {
    // the session went, and its transaction with it
  }
}

Reads::Sent Reads::send_batch(std::span<const Cupom* const> coupons,
                              std::span<const ItemCupom* const> items,
                              const std::string& company_code) {
  const Parts& p = begun();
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
    record.shown.push_back(company_code);
    record.unreadable.push_back(false);
    doc[5].add(is_cancelled(*cupom) ? "t" : "f");
    record.shown.push_back(is_cancelled(*cupom) ? "S" : "");
    record.unreadable.push_back(false);
  }
  std::vector<TextArray> pro(8);
  // The place of the first item of each coupon number and series, as bound.
  std::map<std::pair<std::string, std::string>, std::size_t> groups;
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
    std::string coupon = p.key(item->coo_doc, "dcf_numero_cupom");
    const std::string& serie = text_parameter(item->serie, "dcf_serie_ecf");
    pro[0].add(coupon);
    pro[1].add(serie);
    pro[2].add(*number);
    pro[7].add(std::to_string(
        groups.try_emplace({std::move(coupon), serie}, sent.items.size()).first->second));
    add(pro[3], record, p.numeric_value(item->cod_produto, "pcf_cod_produto"));
    add(pro[4], record, p.numeric_value(item->quantidade, "pcf_quantidade"));
    add(pro[5], record, p.numeric_value(item->TotalLiquido, "pcf_tpreco_venda"));
    add(pro[6], record, Parts::text_value(item->Aliq));
  }
  std::array<std::string, 15> values;
  values[0] = p.key(company_code, "dcf_empresa");
  for (std::size_t i = 0; i < doc.size(); ++i) values[1 + i] = doc[i].take();
  for (std::size_t i = 0; i < pro.size(); ++i) values[7 + i] = pro[i].take();
  const std::array calls{Connection::Call{p.statements.batch(), values}};
  Sent batch = on_its_way(session_.book().send_read(calls), Kind::kBatch);
  batch.parts_->batch = std::move(sent);
  return batch;
}

ReconcileFound Reads::take_batch(Sent batch) {
  const Taken answer = taken(std::move(batch), Kind::kBatch);
  const BatchSent& sent = answer.sent->batch;
  const Result& rows = answer.rows();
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

Reads::Sent Reads::send_outside(const SeriesSpan& span) {
  const Parts& p = begun();
  // The gaps around the runs, each bounded by the numbers either side of it.
  TextArray after;
  TextArray before;
  after.add(std::to_string(span.least - 1));
  for (const NumberRun& run : span.numbers) {
    before.add(std::to_string(run.first));
    after.add(std::to_string(run.last));
  }
  before.add(std::to_string(span.greatest + 1));
  TextArray others;
  for (const std::string& number : span.other_numbers) others.add(number);
  const std::array<std::string, 8> values{span.serie,
                                          std::to_string(span.least),
                                          std::to_string(span.greatest),
                                          span.first_date,
                                          span.last_date,
                                          after.take(),
                                          before.take(),
                                          others.take()};
  const std::array calls{Connection::Call{p.statements.span(), values}};
  return on_its_way(session_.book().send_read(calls), Kind::kOutside);
}

std::vector<StoredCoupon> Reads::take_outside(Sent sent) {
  const Taken answer = taken(std::move(sent), Kind::kOutside);
  const Result& rows = answer.rows();
  std::vector<StoredCoupon> coupons;
  for (int row = 0; row < rows.rows(); ++row) {
    StoredCoupon& coupon = coupons.emplace_back();
    coupon.dcf_numero = rows.text(row, 0);
    coupon.numero = rows.text(row, 1);
    coupon.values = stored_values(rows, row, 2, kCouponValues);
  }
  return coupons;
}

Reads::Sent Reads::send_items_of(const std::string& serie, std::span<const std::string> numbers) {
  const Parts& p = begun();
  TextArray list;
  for (const std::string& number : numbers) list.add(number);
  const std::array<std::string, 2> values{serie, list.take()};
  const std::array calls{Connection::Call{p.statements.items_of(), values}};
  return on_its_way(session_.book().send_read(calls), Kind::kItemsOf);
}

std::vector<NumberedItem> Reads::take_items_of(Sent sent) {
  const Taken answer = taken(std::move(sent), Kind::kItemsOf);
  const Result& rows = answer.rows();
  std::vector<NumberedItem> items;
  for (int row = 0; row < rows.rows(); ++row) {
    NumberedItem& item = items.emplace_back();
    item.numero = rows.text(row, 0);
    item.item = {rows.text(row, 1), rows.text(row, 2), stored_values(rows, row, 3, kItemValues)};
  }
  return items;
}

void Reads::end() {
  begun();
  LedgerBook& book = session_.book();
  const ReadId commit = book.send_read(std::array{Connection::Call{kEndReconcile, {}}});
  try {
    begun_answered();
    book.take(commit);
  } catch (...) {
    book.forget(commit.number);
    throw;
  }
  parts_.reset();
}

}  // namespace tarvelo
