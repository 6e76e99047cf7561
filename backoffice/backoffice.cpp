#include "backoffice/backoffice.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

#include "backoffice/batch_statements.h"
#include "backoffice/connection.h"
#include "backoffice/database_error.h"
#include "backoffice/interrupted.h"
#include "backoffice/number.h"
#include "backoffice/pooled_run_lock.h"
#include "backoffice/series_lock.h"
#include "backoffice/server_address.h"
#include "backoffice/statements.h"
#include "backoffice/text_array.h"

namespace tarvelo {
namespace {

// The values of q_insere_cupom_doc_cancelado; q_insere_cupom_doc takes all but the last.
std::array<std::string, std::size(kCupomDocInsert)> coupon_texts(const Cupom& cupom,
                                                                 const std::string& empresa,
                                                                 const std::string& usuario) {
  return texts_of(kCupomDocInsert, CupomDocValues{cupom, empresa, usuario});
}

// The position in the batch of a row's ordinal, counted from 1.
std::size_t position(const Result& result, int row, int column) {
  const long ordinal = result.number(row, column);
  if (ordinal < 1) {
    throw DatabaseError("the server gave \"" + result.text(row, column) +
                        "\" where a position belongs");
  }
  return static_cast<std::size_t>(ordinal - 1);
}

// A batch's coupon keys each once, by their texts: the server has one row to find for each, and
// the batch's records share them (every item names its coupon's).
struct DistinctKeys {
  struct Hash {
    std::size_t operator()(const std::pair<std::string_view, std::string_view>& key) const {
      const std::hash<std::string_view> hash;
      return hash(key.first) * 31 + hash(key.second);
    }
  };
  // The position of `key` among the distinct keys, added when it is new.
  std::size_t of(const CouponKey& key) {
    const auto [found, added] = positions.try_emplace({key.number, key.series}, keys.size());
    if (added) keys.push_back(key);
    return found->second;
  }
  std::unordered_map<std::pair<std::string_view, std::string_view>, std::size_t, Hash> positions;
  std::vector<CouponKey> keys;
};

// The tables' names, as the catalog statements take them.
const std::array<std::string, 2> kTables{"sys_cupom_doc", "sys_cupom_pro"};

// What a sent look-up needs to give its answer in the batch's own terms.
struct LookUpSent {
  std::vector<std::size_t> distinct_of;  // of each coupon key given: its distinct key
  std::vector<std::size_t> first_given;  // of each distinct key: the first coupon key given
  std::vector<std::size_t> number_of;    // of each item key given: its distinct item number
  std::vector<std::size_t> first_item;   // of each distinct item number: the first item key
  std::vector<std::size_t> coupon_of;    // of each item key given: its coupon's distinct key
  std::size_t keys = 0;                  // distinct keys, those only items gave included
};

}  // namespace

// POSTGRES: the settings in force and the session, when one is open.
class BackOffice::Impl {
 public:
  // What a send is, for its answer.
  struct Sent {
    enum class Kind { kLookUp, kInsert, kContact, kRead } kind = Kind::kLookUp;
    LookUpSent look_up{};
    long items = 0;            // the items an insert stores
    std::uint64_t number = 0;  // an insert's, from 1
    bool marked = false;       // an insert's last statement keeps its number (kInsertStored)
    bool nothing = false;      // no statement: nothing went to the server
  };

  explicit Impl(ConnectionSettings settings) : settings_(std::move(settings)) {}

  bool first_look_up_sent = false;   // by the last first contact, and its answer kept
  std::uint64_t inserts_marked = 0;  // inserts sent with their number (see kInsertStored)
  std::uint64_t inserts_sent = 0;    // every insert sent, for inserts_stored_on_their_way

  // A changed value closes an open connection; the same one changes nothing.
  void set_server(const std::string& server) {
    if (server != server_) close();
    server_ = server;
  }
  void set_password(const std::string& password) {
    if (password != password_) close();
    password_ = password;
  }

  DatabasePlace where() const { return {host_name(server_), settings_.port, settings_.database}; }

  bool is_open() const { return connection_ && connection_->is_open(); }
  void close() {
    pooled_lock_.reset();
    connection_.reset();
    whole_number_columns_.reset();
    batch_.reset();
    sent_.clear();
    catalog_.reset();
    first_look_up_sent = false;
  }

  // The session's settings are left to go with its first statement.
  void open() {
    if (is_open()) return;
    close();
    connection_ = Connection::open(server_, ipv4_addresses(server_), settings_, password_);
  }

  // REQUIRES: open.
  void send_settings() { connection_->send_settings(); }

  // Whether the open session is the program's own, as the settings' answer says; a session
  // whose settings have not been answered yet sends them first, unless answers are awaited.
  // REQUIRES: open.
  bool own_session() {
    if (connection_->session() == Connection::Session::kUnknown && sent_.empty()) {
      connection_->send_settings();
    }
    return connection_->session() == Connection::Session::kOwn;
  }
  bool known_pooled() const {
    return is_open() && connection_->session() == Connection::Session::kPooled;
  }
  Connection::Session session() const {
    return is_open() ? connection_->session() : Connection::Session::kUnknown;
  }
  std::string backend_pid() const { return connection_->told_backend_pid(); }

  // The locks of a pooler's session, tried once on a session of their own, opened at the
  // first try (see PooledRunLock). REQUIRES: open.
  bool try_pooled_locks(const std::array<std::string, 3>& values) {
    try {
      if (!pooled_lock_) {
        pooled_lock_ = std::make_unique<PooledRunLock>(
            Connection::open(server_, ipv4_addresses(server_), settings_, password_));
      }
      return pooled_lock_->try_take(values);
    } catch (...) {
      pooled_lock_.reset();
      throw;
    }
  }
  void release_pooled_locks() noexcept {
    if (pooled_lock_) pooled_lock_->release();
    pooled_lock_.reset();
  }

  // The calls that begin a write transaction: none on a session of its own; on a pooler's, the
  // guard of the run's locks. Throws LinkLost, the session closed, where no run's locks are held
  // there. REQUIRES: open.
  std::vector<Connection::Call> write_guard() {
    if (own_session()) return {};
    if (!pooled_lock_ || !pooled_lock_->held()) lost_run_lock();
    const auto guard = pooled_lock_->guard_calls();
    return {guard.begin(), guard.end()};
  }
  // `step`, a write's own or its answer's, with the guard's failure as the run's locks lost.
  template <typename Step>
  auto guarded(Step step) {
    try {
      return step();
    } catch (const StatementRefused& refused) {
      if (is_lost_run_lock(refused)) lost_run_lock();
      throw;
    }
  }
  // A write on a pooler's session whose run has no locks there: nothing more may be written in
  // it, and the run ends as after a lost link.
  [[noreturn]] void lost_run_lock() {
    close();
    throw LinkLost(std::string(kRunLockLost));
  }

  // A value of a batch, bound as run() binds it. REQUIRES: open.
  std::string bound(const Parameter& parameter, std::string_view text) {
    if (parameter.kind == Kind::kText) return text_parameter(std::string(text), parameter.column);
    std::string value = number_parameter(text, parameter.column);
    fit_to_column(value, parameter.column);
    return value;
  }

  std::vector<Result> run_all(std::span<const Connection::Call> calls) {
    open();
    sent_.clear();  // their answers go unread
    return connection_->execute_all(calls);
  }

  // What the batch statements need to know of the catalog: the columns' types, the whole-number
  // columns, which a batch's numbers may need while statements are on their way (when nothing
  // else may be sent), and what an open coupon's dcf_cancelado defaults to.
  std::array<Connection::Call, 4> catalog_calls() const {
    return {Connection::Call{kColumnTypes, kTables}, Connection::Call{kWholeNumberColumns, {}},
            Connection::Call{kCancelledDefault, std::span(kTables).first(1)},
            Connection::Call{kKeysExactlyCompared, std::span(kTables).first(1)}};
  }
  bool knows_catalog() const { return batch_ || catalog_; }
  const BatchStatements* built_batch() const { return batch_.get(); }
  // The answers to catalog_calls, from results[first] on, kept for the first batch.
  void take_catalog(std::vector<Result>& results, std::size_t first) {
    catalog_.emplace();
    std::move(results.begin() + static_cast<long>(first),
              results.begin() + static_cast<long>(first + catalog_->size()), catalog_->begin());
  }

  // The columns' types in kColumnTypes's answer.
  static ColumnTypes types_of(const Result& result) {
    ColumnTypes types;
    for (int row = 0; row < result.rows(); ++row) {
      types[result.text(row, 0)] =
          column_type_of(result.text(row, 1), result.text(row, 2), result.text(row, 3),
                         result.text(row, 4), result.text(row, 5), result.text(row, 6));
    }
    return types;
  }
  // Whether the catalog's answers, taken and not yet used, give q_look_up this text.
  bool catalog_gives_look_up(const std::string& text) const {
    if (!catalog_) return false;
    try {
      return look_up_text(types_of((*catalog_)[0])) == text;
    } catch (const DatabaseError&) {
      return false;  // a column missing, which the first batch then tells
    }
  }

  // The batch statements of this session, built at its first batch from the catalog's answers,
  // asked for then unless they came with the run's first contact.
  const BatchStatements& batch() {
    open();
    if (!batch_) {
      if (!catalog_) {
        std::vector<Result> results = run_all(catalog_calls());
        take_catalog(results, 0);
      }
      const std::array<Result, 4> catalog = std::move(*catalog_);
      catalog_.reset();
      batch_ = std::make_unique<BatchStatements>(
          types_of(catalog[0]), connection_->server_version(), catalog[3].text(0, 0) == "t");
      if (!whole_number_columns_) whole_number_columns_ = columns_of(catalog[1]);
      open_coupons_default_null_ = stores_null(catalog[2].text(0, 0));
    }
    return *batch_;
  }

  // A batch's coupons as the batch inserts take them: the arrays of each run of coupons alike
  // (cancelled coupons name one column more), in the coupons' order. REQUIRES: open.
  struct CouponRuns {
    std::vector<std::vector<std::string>> values;
    std::vector<bool> cancelled;
    std::vector<std::size_t> rows;  // of each run, and of them the open coupons
    std::vector<std::size_t> open;
  };
  // With `one_run`, all of them in one run of the statement that names dcf_cancelado, NULL for
  // an open coupon.
  CouponRuns coupon_arrays(std::span<const Cupom* const> coupons, const std::string& empresa,
                           const std::string& usuario, bool one_run) {
    CouponRuns runs;
    std::vector<TextArray> columns;
    std::size_t rows = 0;
    std::size_t open = 0;
    for (std::size_t i = 0; i < coupons.size(); ++i) {
      ++rows;
      if (!is_cancelled(*coupons[i])) ++open;
      const bool cancelado = one_run || is_cancelled(*coupons[i]);
      const auto row = coupon_texts(*coupons[i], empresa, usuario);
      const std::size_t width = cancelado ? row.size() : row.size() - 1;
      columns.resize(width);
      for (std::size_t c = 0; c + 1 < row.size(); ++c) columns[c].add(bound(kCupomDoc[c], row[c]));
      if (is_cancelled(*coupons[i])) {
        columns.back().add(bound(kCupomDoc[row.size() - 1], row.back()));
      } else if (one_run) {
        columns.back().add_null();
      }
      const bool next_alike =
          i + 1 < coupons.size() && (one_run || is_cancelled(*coupons[i + 1]) == cancelado);
      if (!next_alike) {
        runs.values.push_back(take_all(columns));
        runs.cancelled.push_back(cancelado);
        runs.rows.push_back(std::exchange(rows, 0));
        runs.open.push_back(std::exchange(open, 0));
      }
    }
    return runs;
  }

  // An item's coupon number and series into the first two of `columns`.
  void add_coupon(std::vector<TextArray>& columns, const ItemCupom& item) {
    columns[0].add(bound(kCupomSerie[0], item.coo_doc));
    columns[1].add(item.serie);
  }

  // A batch's items as the batch item statements take them. To try them: each item's coupon
  // number and series, then the item insert's columns but the key. To insert them: the coupons
  // whose keys the server finds, each once (none when `keyed`: every item has its coupon's key
  // in `chaves`), each item's key where `chaves` gives one, unless keyed the position of its
  // coupon among those, then the same columns. REQUIRES: open.
  std::vector<std::string> item_arrays(std::span<const ItemCupom* const> items, bool insert,
                                       std::span<const std::string_view> chaves, bool keyed) {
    const bool searched = insert && !keyed;
    const std::size_t first = 2 + (insert ? 1 : 0) + (searched ? 1 : 0);
    std::vector<TextArray> columns(std::size(kItemInsert) + first - 1);
    // the coupons searched, by number and series as the file gives them
    std::map<std::pair<std::string_view, std::string_view>, std::size_t> coupons;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const ItemCupom& item = *items[i];
      const bool has_key = insert && i < chaves.size() && !chaves[i].empty();
      if (!insert) add_coupon(columns, item);
      if (has_key) columns[2].add(bound(kItemInsert[0].parameter, chaves[i]));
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
        columns[c + first - 1].add(bound(column.parameter, column.value({{}, item})));
      }
    }
    return take_all(columns);
  }

  // A batch's coupons and items as the calls of one round trip: one statement for each run of
  // coupons alike, so that the database gives the keys in the coupons' order, then one for the
  // items; with `confere`, the statements that only try the values. No call for an empty batch.
  // The calls view `values`, which holds the arrays.
  std::vector<Connection::Call> lote(bool confere, std::span<const Cupom* const> coupons,
                                     const std::string& empresa, const std::string& usuario,
                                     std::span<const ItemCupom* const> items,
                                     std::span<const std::string_view> chaves,
                                     std::vector<std::vector<std::string>>& values) {
    const BatchStatements& statements = batch();
    CouponRuns runs =
        coupon_arrays(coupons, empresa, usuario, !confere && open_coupons_default_null_);
    values = std::move(runs.values);
    std::vector<Connection::Call> calls;
    const bool keyed = !confere && chaves.size() == items.size() &&
                       std::none_of(chaves.begin(), chaves.end(),
                                    [](std::string_view chave) { return chave.empty(); });
    if (!confere) {
      // The inserts fail unless the server adds the rows counted here (see counted()).
      for (std::size_t i = 0; i < runs.cancelled.size(); ++i) {
        values[i].push_back(std::to_string(runs.rows[i]));
        // Open as the look-ups count them only where the column's default stores NULL.
        values[i].push_back(open_coupons_default_null_ ? std::to_string(runs.open[i]) : "-1");
      }
    }
    if (!items.empty()) values.push_back(item_arrays(items, !confere, chaves, keyed));
    if (!confere && !items.empty()) values.back().push_back(std::to_string(items.size()));
    for (std::size_t i = 0; i < runs.cancelled.size(); ++i) {
      const bool cancelado = runs.cancelled[i];
      calls.push_back(
          {confere ? statements.check_coupons(cancelado) : statements.insert_coupons(cancelado),
           values[i]});
    }
    if (!items.empty()) {
      calls.push_back(
          {confere ? statements.check_items() : statements.insert_items(keyed), values.back()});
    }
    return calls;
  }

  // A batch's look-up as q_look_up takes it, and in `shape` what its answer needs. Throws
  // what binding a key throws. REQUIRES: open.
  std::array<std::string, 5> look_up_values(std::span<const CouponKey> coupons,
                                            std::span<const ItemKey> items, LookUpSent& shape) {
    DistinctKeys distinct;
    for (std::size_t i = 0; i < coupons.size(); ++i) {
      const std::size_t d = distinct.of(coupons[i]);
      if (d == shape.first_given.size()) shape.first_given.push_back(i);
      shape.distinct_of.push_back(d);
    }
    // Each item number once, as each coupon key: a batch's items mostly share a few numbers.
    std::vector<TextArray> pro(3);
    std::unordered_map<std::string_view, std::size_t> numbers;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const ItemKey& key = items[i];
      const auto [number, added] = numbers.try_emplace(key.item, numbers.size());
      if (added) {
        pro[2].add(bound(kNumeroItem[1], key.item));
        shape.first_item.push_back(i);
      }
      shape.number_of.push_back(number->second);
      shape.coupon_of.push_back(distinct.of({key.number, key.series}));
      pro[0].add(std::to_string(shape.coupon_of.back() + 1));
      pro[1].add(std::to_string(number->second + 1));
    }
    shape.keys = distinct.keys.size();
    std::vector<TextArray> doc(2);
    for (const CouponKey& key : distinct.keys) {
      doc[0].add(bound(kCupomSerie[0], key.number));
      doc[1].add(key.series);
    }
    return {doc[0].take(), doc[1].take(), pro[0].take(), pro[1].take(), pro[2].take()};
  }

  // Queues `calls` behind those sent before, to be answered by receive() in the same order.
  void send(std::span<const Connection::Call> calls, Sent sent) {
    open();
    sent.nothing = calls.empty();
    if (!sent.nothing) connection_->send_all(calls);
    sent_.push_back(std::move(sent));
  }
  // The answers of the oldest send, which must be of `kind`.
  std::vector<Result> receive(Sent::Kind kind, Sent& sent) {
    if (sent_.empty() || sent_.front().kind != kind || !is_open()) {
      throw std::logic_error("no such statements on their way");
    }
    sent = std::move(sent_.front());
    sent_.pop_front();
    if (sent.nothing) return {};
    return connection_->receive_all();
  }
  void drop_answers() {
    if (is_open()) connection_->drop_pending();
    sent_.clear();
  }
  // Whether a send is on the open session, its answer not yet read, and of which kind.
  bool has_sent() const { return is_open() && !sent_.empty(); }
  Sent::Kind oldest_sent() const { return sent_.front().kind; }
  // Drops the sends whose answers will not be read.
  void forget_sent() { sent_.clear(); }

  // Every statement operation opens a closed connection first. `values` are the texts as they
  // came; the numbers among them are made ready to bind in place, and a value that is not a
  // number fails before anything is sent.
  Result run(const Statement& statement, std::span<std::string> values = {}) {
    bind(statement, values);
    sent_.clear();  // their answers go unread
    return connection_->execute(statement, values);
  }
  // The same for a statement that writes: on a pooler's session, behind the guard of the run's
  // locks, in its transaction.
  Result run_write(const Statement& statement, std::span<std::string> values) {
    bind(statement, values);
    drop_answers();  // their answers go unread
    std::vector<Connection::Call> calls = write_guard();
    if (calls.empty()) return connection_->execute(statement, values);
    calls.push_back({statement, values});
    return guarded([&] { return std::move(connection_->execute_all(calls).back()); });
  }

 private:
  using Columns = std::set<std::string, std::less<>>;

  // Opens a closed connection; `values` as run() takes them are made ready to bind.
  void bind(const Statement& statement, std::span<std::string> values) {
    for_each_number(statement, values, [](std::string& value, const char* column) {
      value = number_parameter(value, column);
    });
    for (std::size_t i = 0; i < values.size(); ++i) {
      const Parameter& parameter = statement.parameters[i];
      if (parameter.kind == Kind::kText) text_parameter(values[i], parameter.column);
    }
    open();
    for_each_number(statement, values, [this](std::string& value, const char* column) {
      fit_to_column(value, column);
    });
  }

  template <typename Visit>
  static void for_each_number(const Statement& statement, std::span<std::string> values,
                              Visit visit) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      const Parameter& parameter = statement.parameters[i];
      if (parameter.kind == Kind::kNumber) visit(values[i], parameter.column);
    }
  }

  // A checked number bound to a whole-number column loses a fraction of zeros, and fails on any
  // other. REQUIRES: open.
  void fit_to_column(std::string& value, const char* column) {
    if (value.find('.') != std::string::npos && whole_number_columns().contains(column)) {
      value = whole_number_parameter(value, column);
    }
  }

  // Asked of this session's server with the batch statements' catalog, or else the first time a
  // number with a fraction is to be bound, so that no schema's types are assumed here.
  const Columns& whole_number_columns() {
    if (!whole_number_columns_) {
      whole_number_columns_ = columns_of(connection_->execute(kWholeNumberColumns, {}));
    }
    return *whole_number_columns_;
  }

  static Columns columns_of(const Result& result) {
    Columns columns;
    for (int row = 0; row < result.rows(); ++row) columns.emplace(result.text(row, 0));
    return columns;
  }

  ConnectionSettings settings_;
  std::string server_;  // empty: the local machine
  std::string password_;
  std::unique_ptr<Connection> connection_;
  std::unique_ptr<PooledRunLock> pooled_lock_;    // of a pooler's open session, once tried
  std::optional<Columns> whole_number_columns_;   // of the open session, once asked
  std::unique_ptr<BatchStatements> batch_;        // of the open session, once built
  std::deque<Sent> sent_;                         // on the open session, answers unread
  std::optional<std::array<Result, 4>> catalog_;  // catalog_calls' answers, until batch()
  // Whether an open coupon's dcf_cancelado defaults to NULL, so that the look-ups find it open:
  // then its insert may name the column, as NULL, and a batch's coupons go in one statement,
  // whatever their flags.
  bool open_coupons_default_null_ = false;
};

BackOffice::BackOffice(ConnectionSettings settings)
    : impl_(std::make_unique<Impl>(std::move(settings))) {}

BackOffice::~BackOffice() = default;

bool BackOffice::conecta(const std::string& server, const std::string& password) {
  log_in(server, password);
  impl_->send_settings();
  return connected();
}

bool BackOffice::log_in(const std::string& server, const std::string& password) {
  impl_->set_server(server);
  impl_->set_password(password);
  impl_->open();
  return connected();
}

bool BackOffice::connected() const { return impl_->is_open(); }

void BackOffice::consulta_ult_cupom_serv() { impl_->run(kUltCupomServ); }

long BackOffice::consulta_doc(const std::string& cupom, const std::string& serie) {
  std::array values{cupom, serie};
  return impl_->run(kConsultaDoc, values).rows();
}

long BackOffice::insere_cupom_doc(const Cupom& cupom, const std::string& empresa,
                                  const std::string& usuario) {
  auto values = coupon_texts(cupom, empresa, usuario);
  const Statement& statement = is_cancelled(cupom) ? kInsereCupomDocCancelado : kInsereCupomDoc;
  return impl_->run_write(statement, std::span(values).first(statement.parameters.size()))
      .affected();
}

OpenCoupons BackOffice::consulta_doc_aberto(const std::string& coo_doc, const std::string& serie) {
  std::array values{coo_doc, serie};
  const Result result = impl_->run(kConsultaDocAberto, values);
  OpenCoupons found;
  found.rows = result.rows();
  if (found.rows > 0) found.dcf_numero = result.text(0, 0);
  return found;
}

long BackOffice::consulta_cp_pro(const std::string& chave, const std::string& num_item) {
  std::array values{chave, num_item};
  return impl_->run(kConsultaCpPro, values).rows();
}

long BackOffice::insere_item(const std::string& chave, const ItemCupom& item) {
  auto values = texts_of(kItemInsert, ItemValues{chave, item});
  return impl_->run_write(kInsereItem, values).affected();
}

BatchFound BackOffice::look_up_batch(std::span<const CouponKey> coupons,
                                     std::span<const ItemKey> items) {
  send_look_up(coupons, items);
  return look_up_answer();
}

void BackOffice::send_look_up(std::span<const CouponKey> coupons, std::span<const ItemKey> items) {
  const BatchStatements& statements = impl_->batch();
  Impl::Sent sent{Impl::Sent::Kind::kLookUp};
  const auto values = impl_->look_up_values(coupons, items, sent.look_up);
  const std::array calls{Connection::Call{statements.look_up(), values}};
  impl_->send(calls, std::move(sent));
}

BatchFound BackOffice::look_up_answer() {
  Impl::Sent sent;
  const std::vector<Result> results = impl_->receive(Impl::Sent::Kind::kLookUp, sent);
  const Result& rows = results.front();
  const LookUpSent& shape = sent.look_up;
  // The rows come in no order: each goes to its key's place. Items and item numbers without a
  // row have the answer of most: found when their coupon has items, the first of its number,
  // stored as given.
  std::vector<std::optional<CouponFound>> distinct(shape.first_given.size());
  std::vector<bool> has_items(shape.keys, false);
  std::vector<bool> missing(shape.number_of.size(), false);
  std::vector<std::size_t> same_number(shape.first_item.size());
  std::iota(same_number.begin(), same_number.end(), std::size_t{0});
  std::vector<bool> number_kept(shape.first_item.size(), true);
  for (int row = 0; row < rows.rows(); ++row) {
    const std::string kind = rows.text(row, 0);
    const std::size_t place = position(rows, row, 1);
    if (kind == "0") {
      if (place >= has_items.size()) throw DatabaseError("the server misplaced a key");
      has_items[place] = rows.text(row, 8) == "t";
      // The keys only items gave come last; no coupon key asks for them.
      if (place >= distinct.size()) continue;
      const std::size_t same_as = position(rows, row, 2);
      if (same_as >= shape.first_given.size()) throw DatabaseError("the server misplaced a key");
      distinct[place] = CouponFound{.same_as = shape.first_given[same_as],
                                    .keeps_form = rows.text(row, 3) == "t",
                                    .rows = rows.number(row, 4),
                                    .open_rows = rows.number(row, 5),
                                    .open_key = rows.text(row, 6),
                                    .compared = rows.text(row, 7)};
    } else if (kind == "1") {
      if (place >= missing.size()) throw DatabaseError("the server misplaced a key");
      missing[place] = true;
    } else {
      const std::size_t same_as = position(rows, row, 2);
      if (place >= same_number.size() || same_as > place) {
        throw DatabaseError("the server misplaced a key");
      }
      same_number[place] = same_as;
      number_kept[place] = rows.text(row, 3) == "t";
    }
  }
  BatchFound found;
  found.coupons.reserve(shape.distinct_of.size());
  for (const std::size_t d : shape.distinct_of) {
    if (!distinct[d]) throw DatabaseError("the server did not answer every key");
    found.coupons.push_back(*distinct[d]);
  }
  found.items.reserve(missing.size());
  for (std::size_t i = 0; i < missing.size(); ++i) {
    const std::size_t number = shape.number_of[i];
    const bool stored = has_items[shape.coupon_of[i]] && !missing[i];
    // Numbers come in the order of their first items: the first of those the server holds
    // equal has the first item of them all.
    found.items.push_back(
        {shape.first_item[same_number[number]], number_kept[number], stored ? 1L : 0L});
  }
  return found;
}

void BackOffice::check_item_number(std::string_view num_item) {
  impl_->open();
  impl_->bound(kNumeroItem[1], num_item);
}

long BackOffice::insert_batch(std::span<const Cupom* const> coupons, const std::string& empresa,
                              const std::string& usuario, std::span<const ItemCupom* const> items,
                              std::span<const std::string_view> chaves) {
  send_insert(prepare_insert(coupons, empresa, usuario, items, chaves));
  return insert_answer();
}

// The calls view the values, whose strings stay where they are when the parts move.
struct BackOffice::PreparedInsert::Parts {
  std::vector<std::vector<std::string>> values;
  std::vector<Connection::Call> calls;
  long items = 0;
};

BackOffice::PreparedInsert::PreparedInsert() = default;
BackOffice::PreparedInsert::PreparedInsert(PreparedInsert&&) noexcept = default;
BackOffice::PreparedInsert& BackOffice::PreparedInsert::operator=(PreparedInsert&&) noexcept =
    default;
BackOffice::PreparedInsert::~PreparedInsert() = default;

BackOffice::PreparedInsert BackOffice::prepare_insert(std::span<const Cupom* const> coupons,
                                                      const std::string& empresa,
                                                      const std::string& usuario,
                                                      std::span<const ItemCupom* const> items,
                                                      std::span<const std::string_view> chaves) {
  PreparedInsert insert;
  insert.parts_ = std::make_unique<PreparedInsert::Parts>();
  PreparedInsert::Parts& parts = *insert.parts_;
  parts.calls = impl_->lote(false, coupons, empresa, usuario, items, chaves, parts.values);
  parts.items = static_cast<long>(items.size());
  return insert;
}

std::uint64_t BackOffice::send_insert(PreparedInsert insert, bool after_the_one_before) {
  if (!insert.parts_) throw std::logic_error("no insert prepared");
  PreparedInsert::Parts& parts = *insert.parts_;
  Impl::Sent sent{Impl::Sent::Kind::kInsert};
  sent.items = parts.items;
  sent.number = ++impl_->inserts_sent;
  const std::uint64_t number = sent.number;
  if (parts.calls.empty()) {
    impl_->send({}, std::move(sent));
    return number;
  }
  impl_->open();
  // A pooler's session keeps nothing for the next transaction: its inserts go one at a time,
  // each behind the guard of the run's locks.
  std::vector<Connection::Call> calls = impl_->write_guard();
  sent.marked = calls.empty();
  if (!sent.marked && after_the_one_before) {
    throw std::logic_error("an insert sent after the one before needs a session of its own");
  }
  // The numbers in the session are this program's own count of the inserts it sent.
  const std::array<std::string, 1> before{std::to_string(impl_->inserts_marked)};
  const std::array<std::string, 1> kept{std::to_string(impl_->inserts_marked + 1)};
  if (sent.marked) ++impl_->inserts_marked;
  if (after_the_one_before) calls.push_back({kInsertAfterStored, before});
  for (const Connection::Call& call : parts.calls) calls.push_back(call);
  if (sent.marked) calls.push_back({kInsertStored, kept});
  impl_->send(calls, std::move(sent));
  return number;
}

long BackOffice::insert_answer() {
  Impl::Sent sent;
  impl_->guarded([&] { return impl_->receive(Impl::Sent::Kind::kInsert, sent); });
  // Stored at all, they are stored as counted.
  return sent.items;
}

void BackOffice::drop_answers() { impl_->drop_answers(); }

std::set<std::uint64_t> BackOffice::inserts_stored_on_their_way() noexcept {
  std::set<std::uint64_t> stored;
  try {
    while (impl_->has_sent()) {
      Impl::Sent sent;
      try {
        impl_->receive(impl_->oldest_sent(), sent);
        if (sent.kind == Impl::Sent::Kind::kInsert) stored.insert(sent.number);
      } catch (const StatementRefused&) {
      } catch (const Interrupted&) {
        // refused, or cancelled: the session stays as long as more is to be read
      }
    }
  } catch (...) {
    // the session went, and with it what was not answered
  }
  impl_->forget_sent();
  return stored;
}

bool BackOffice::inserts_rewritten() { return impl_->run(kInsertsRewritten).text(0, 0) == "t"; }

bool BackOffice::items_compared_as_numbers() { return impl_->batch().items_compared_as_numbers(); }

bool BackOffice::coupon_keys_compared_as_texts() {
  return impl_->batch().coupon_keys_compared_as_texts();
}

void BackOffice::check_batch(std::span<const Cupom* const> coupons, const std::string& empresa,
                             const std::string& usuario, std::span<const ItemCupom* const> items) {
  std::vector<std::vector<std::string>> values;
  const std::vector<Connection::Call> calls =
      impl_->lote(true, coupons, empresa, usuario, items, {}, values);
  if (!calls.empty()) impl_->run_all(calls);
}

namespace {

// The values of kTryRunLocks for a run of these series, but the server process.
std::array<std::string, 3> run_lock_values(const std::set<std::string>& series) {
  TextArray keys;
  for (const std::int32_t key : series_lock_keys(series)) keys.add(std::to_string(key));
  return {std::to_string(kRunLockKey), std::to_string(kSeriesLockClass), keys.take()};
}

// They and the server process that libpq was told of at the log-in.
std::array<std::string, std::size(kRunLocksParameters)> own_lock_values(
    const std::array<std::string, 3>& values, std::string backend_pid) {
  return {values[0], values[1], values[2], std::move(backend_pid)};
}

}  // namespace

bool BackOffice::session_is_own() const { return impl_->session() == Connection::Session::kOwn; }

bool BackOffice::try_run_locks(const std::set<std::string>& series) {
  const auto values = run_lock_values(series);
  bool taken = false;
  try {
    impl_->open();
    if (impl_->known_pooled()) return impl_->try_pooled_locks(values);
    auto own_values = own_lock_values(values, impl_->backend_pid());
    const std::string answer = impl_->run(kTryRunLocks, own_values).text(0, 0);
    // None taken on a pooler's session: they go to a session of their own.
    if (answer.empty()) return impl_->try_pooled_locks(values);
    taken = answer == "t";
  } catch (...) {
    release_run_locks();  // a try cut short may have taken some
    throw;
  }
  if (!taken) release_run_locks();
  return taken;
}

bool BackOffice::first_contact(const std::set<std::string>& series,
                               std::optional<FirstLookUp> first) {
  impl_->open();
  const auto values = run_lock_values(series);
  const auto own_values = own_lock_values(values, impl_->backend_pid());
  // One implicit transaction: when the first fails, the try is not made. What the batches need
  // of the catalog comes in the same round trip, unless the file has no record to need it.
  std::vector<Connection::Call> calls{Connection::Call{kUltCupomServ, {}},
                                      Connection::Call{kTryRunLocks, own_values}};
  const bool catalog = !series.empty() && !impl_->knows_catalog();
  if (catalog) {
    for (const Connection::Call& call : impl_->catalog_calls()) calls.push_back(call);
  }
  // The first batch's look-up, unnamed, as a transaction of its own behind the contact; not on
  // a pooler's session, where it would come before the locks.
  std::optional<ArrayStatement> look_up;
  Impl::Sent look_up_sent{Impl::Sent::Kind::kLookUp};
  std::array<std::string, 5> look_up_values;
  const BatchStatements* built = impl_->built_batch();
  if (first && (!first->coupons.empty() || !first->items.empty()) && (catalog || built) &&
      !impl_->known_pooled()) {
    look_up.emplace("q_first_look_up",
                    catalog ? look_up_text(schema_look_up_types()) : built->look_up().text, 5,
                    Sending::kUnprepared);
    try {
      look_up_values = impl_->look_up_values(first->coupons, first->items, look_up_sent.look_up);
    } catch (const DatabaseError&) {
      look_up.reset();  // refused before sending: the batch asks again, where it shows
    }
  }
  impl_->first_look_up_sent = false;
  bool taken = false;
  try {
    impl_->drop_answers();
    impl_->send(calls, Impl::Sent{Impl::Sent::Kind::kContact});
    if (look_up) {
      const std::array look_up_call{Connection::Call{look_up->statement, look_up_values}};
      impl_->send(look_up_call, std::move(look_up_sent));
    }
    Impl::Sent sent;
    std::vector<Result> results = impl_->receive(Impl::Sent::Kind::kContact, sent);
    const std::string tried = results[1].text(0, 0);
    if (catalog) impl_->take_catalog(results, 2);
    // A pooler's session took nothing: the look-up came before any lock, and the locks go to
    // a session of their own.
    const bool pooled = tried.empty();
    const bool look_up_holds = look_up && (!catalog || impl_->catalog_gives_look_up(look_up->text));
    impl_->first_look_up_sent = tried == "t" && look_up_holds;
    if (look_up && !impl_->first_look_up_sent) impl_->drop_answers();
    if (pooled) return impl_->try_pooled_locks(values);
    taken = tried == "t";
  } catch (...) {
    try {
      impl_->drop_answers();
    } catch (...) {
      // the session went, and what was on its way with it
    }
    release_run_locks();
    throw;
  }
  if (!taken) release_run_locks();
  return taken;
}

bool BackOffice::first_look_up_sent() const { return impl_->first_look_up_sent; }

void BackOffice::release_run_locks() noexcept {
  impl_->release_pooled_locks();
  // The session went, and the locks with it; a pooler's session holds none.
  if (!impl_->is_open() || impl_->known_pooled()) return;
  try {
    std::array values{impl_->backend_pid()};
    impl_->run(kReleaseRunLocks, values);
  } catch (...) {
    impl_->close();
  }
}

bool BackOffice::try_run_lock() {
  std::array values{std::to_string(kRunLockKey)};
  return impl_->run(kTryRunLock, values).text(0, 0) == "t";
}

void BackOffice::release_run_lock() noexcept {
  if (!impl_->is_open()) return;  // the session went, and the lock with it
  try {
    std::array values{std::to_string(kRunLockKey)};
    impl_->run(kReleaseRunLock, values);
  } catch (...) {
    impl_->close();
  }
}

void BackOffice::end_session() noexcept { impl_->close(); }

DatabasePlace BackOffice::where() const { return impl_->where(); }

void BackOffice::send_reads(std::span<const Connection::Call> calls) {
  impl_->send(calls, Impl::Sent{Impl::Sent::Kind::kRead});
}

std::vector<Result> BackOffice::read_answers() {
  Impl::Sent sent;
  return impl_->receive(Impl::Sent::Kind::kRead, sent);
}

}  // namespace tarvelo
