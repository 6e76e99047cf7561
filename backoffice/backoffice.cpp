#include "backoffice/backoffice.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "backoffice/batch_statements.h"
#include "backoffice/connection.h"
#include "backoffice/database_error.h"
#include "backoffice/number.h"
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

}  // namespace

// POSTGRES: the settings in force and the session, when one is open.
class BackOffice::Impl {
 public:
  explicit Impl(ConnectionSettings settings) : settings_(std::move(settings)) {}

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
    connection_.reset();
    whole_number_columns_.reset();
    batch_.reset();
  }

  // The session's settings are left to go with its first statement.
  void open() {
    if (is_open()) return;
    close();
    connection_ = Connection::open(server_, ipv4_addresses(server_), settings_, password_);
  }

  // REQUIRES: open.
  void send_settings() { connection_->send_settings(); }

  // A value of a batch, bound as run() binds it. REQUIRES: open.
  std::string bound(const Parameter& parameter, std::string_view text) {
    if (parameter.kind == Kind::kText) return text_parameter(std::string(text), parameter.column);
    std::string value = number_parameter(text, parameter.column);
    fit_to_column(value, parameter.column);
    return value;
  }

  std::vector<Result> run_all(std::span<const Connection::Call> calls) {
    open();
    return connection_->execute_all(calls);
  }

  // The batch statements of this session, built at its first batch.
  const BatchStatements& batch() {
    open();
    if (!batch_) {
      const std::array<std::string, 2> tables{"sys_cupom_doc", "sys_cupom_pro"};
      const std::array calls{Connection::Call{kColumnTypes, tables}};
      const Result result = std::move(run_all(calls).front());
      ColumnTypes types;
      for (int row = 0; row < result.rows(); ++row) {
        types[result.text(row, 0)] =
            column_type_of(result.text(row, 1), result.text(row, 2), result.text(row, 3),
                           result.text(row, 4), result.text(row, 5), result.text(row, 6));
      }
      batch_ = std::make_unique<BatchStatements>(types);
    }
    return *batch_;
  }

  // A batch's coupons as the batch inserts take them: the arrays of each run of coupons alike
  // (cancelled coupons name one column more), in the coupons' order. REQUIRES: open.
  struct CouponRuns {
    std::vector<std::vector<std::string>> values;
    std::vector<bool> cancelled;
  };
  CouponRuns coupon_arrays(std::span<const Cupom* const> coupons, const std::string& empresa,
                           const std::string& usuario) {
    CouponRuns runs;
    std::vector<TextArray> columns;
    for (std::size_t i = 0; i < coupons.size(); ++i) {
      const bool cancelado = coupons[i]->IndCanc == "S";
      const auto row = coupon_texts(*coupons[i], empresa, usuario);
      const std::size_t width = cancelado ? row.size() : row.size() - 1;
      columns.resize(width);
      for (std::size_t c = 0; c < width; ++c) columns[c].add(bound(kCupomDoc[c], row[c]));
      if (i + 1 == coupons.size() || (coupons[i + 1]->IndCanc == "S") != cancelado) {
        runs.values.push_back(take_all(columns));
        runs.cancelled.push_back(cancelado);
      }
    }
    return runs;
  }

  // A batch's items as the batch item insert takes them: the coupon's number and series, then
  // the item insert's columns but the key, which is the server's to find. REQUIRES: open.
  std::vector<std::string> item_arrays(std::span<const ItemCupom* const> items) {
    std::vector<TextArray> columns(std::size(kItemInsert) + 1);
    for (const ItemCupom* item : items) {
      columns[0].add(bound(kCupomSerie[0], item->coo_doc));
      columns[1].add(item->serie);
      for (std::size_t c = 1; c < std::size(kItemInsert); ++c) {
        const Column<ItemValues>& column = kItemInsert[c];
        columns[c + 1].add(bound(column.parameter, column.value({{}, *item})));
      }
    }
    return take_all(columns);
  }

  // A batch's coupons and items in one round trip: one statement for each run of coupons alike,
  // so that the database gives the keys in the coupons' order, then one for the items; with
  // `confere`, the statements that only try the values. Nothing is sent for an empty batch.
  std::vector<Result> run_lote(bool confere, std::span<const Cupom* const> coupons,
                               const std::string& empresa, const std::string& usuario,
                               std::span<const ItemCupom* const> items) {
    const BatchStatements& statements = batch();
    const CouponRuns runs = coupon_arrays(coupons, empresa, usuario);
    const std::vector<std::string> item_values = item_arrays(items);
    std::vector<Connection::Call> calls;
    for (std::size_t i = 0; i < runs.values.size(); ++i) {
      const bool cancelado = runs.cancelled[i];
      calls.push_back(
          {confere ? statements.check_coupons(cancelado) : statements.insert_coupons(cancelado),
           runs.values[i]});
    }
    if (!items.empty()) {
      calls.push_back(
          {confere ? statements.check_items() : statements.insert_items(), item_values});
    }
    if (calls.empty()) return {};
    return run_all(calls);
  }

  // Every statement operation opens a closed connection first. `values` are the texts as they
  // came; the numbers among them are made ready to bind in place, and a value that is not a
  // number fails before anything is sent.
  Result run(const Statement& statement, std::span<std::string> values = {}) {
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
    return connection_->execute(statement, values);
  }

 private:
  using Columns = std::set<std::string, std::less<>>;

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

  // Asked of this session's server the first time a number with a fraction is to be bound, so
  // that no schema's types are assumed here.
  const Columns& whole_number_columns() {
    if (!whole_number_columns_) {
      const Result result = connection_->execute(kWholeNumberColumns, {});
      Columns columns;
      for (long row = 0; row < result.rows(); ++row) {
        columns.emplace(result.text(static_cast<int>(row), 0));
      }
      whole_number_columns_ = std::move(columns);
    }
    return *whole_number_columns_;
  }

  ConnectionSettings settings_;
  std::string server_;  // empty: the local machine
  std::string password_;
  std::unique_ptr<Connection> connection_;
  std::optional<Columns> whole_number_columns_;  // of the open session, once asked
  std::unique_ptr<BatchStatements> batch_;       // of the open session, once built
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

void BackOffice::insere_cupom_doc(const Cupom& cupom, const std::string& empresa,
                                  const std::string& usuario) {
  auto values = coupon_texts(cupom, empresa, usuario);
  const Statement& statement = cupom.IndCanc == "S" ? kInsereCupomDocCancelado : kInsereCupomDoc;
  impl_->run(statement, std::span(values).first(statement.parameters.size()));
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

void BackOffice::insere_item(const std::string& chave, const ItemCupom& item) {
  auto values = texts_of(kItemInsert, ItemValues{chave, item});
  impl_->run(kInsereItem, values);
}

BatchFound BackOffice::look_up_batch(std::span<const CouponKey> coupons,
                                     std::span<const ItemKey> items) {
  const BatchStatements& statements = impl_->batch();
  std::vector<TextArray> doc(2);
  for (const CouponKey& key : coupons) {
    doc[0].add(impl_->bound(kCupomSerie[0], key.number));
    doc[1].add(key.series);
  }
  std::vector<TextArray> pro(3);
  for (const ItemKey& key : items) {
    pro[0].add(impl_->bound(kCupomSerie[0], key.number));
    pro[1].add(key.series);
    pro[2].add(impl_->bound(kNumeroItem[1], key.item));
  }
  const std::vector<std::string> doc_values = take_all(doc);
  const std::vector<std::string> pro_values = take_all(pro);
  const std::array calls{Connection::Call{statements.look_up_coupons(), doc_values},
                         Connection::Call{statements.look_up_items(), pro_values}};
  const std::vector<Result> results = impl_->run_all(calls);

  BatchFound found;
  const Result& doc_rows = results[0];
  for (int row = 0; row < doc_rows.rows(); ++row) {
    found.coupons.push_back({position(doc_rows, row, 0), doc_rows.text(row, 1) == "t",
                             doc_rows.number(row, 2), doc_rows.number(row, 3),
                             doc_rows.text(row, 4), doc_rows.text(row, 5)});
  }
  const Result& pro_rows = results[1];
  for (int row = 0; row < pro_rows.rows(); ++row) {
    found.items.push_back(
        {position(pro_rows, row, 0), pro_rows.text(row, 1) == "t", pro_rows.number(row, 2)});
  }
  return found;
}

void BackOffice::check_item_number(std::string_view num_item) {
  impl_->open();
  impl_->bound(kNumeroItem[1], num_item);
}

long BackOffice::insert_batch(std::span<const Cupom* const> coupons, const std::string& empresa,
                             const std::string& usuario, std::span<const ItemCupom* const> items) {
  const std::vector<Result> results = impl_->run_lote(false, coupons, empresa, usuario, items);
  return items.empty() ? 0 : results.back().affected();
}

void BackOffice::check_batch(std::span<const Cupom* const> coupons, const std::string& empresa,
                              const std::string& usuario, std::span<const ItemCupom* const> items) {
  impl_->run_lote(true, coupons, empresa, usuario, items);
}

namespace {

// The values of kTryRunLocks for a run of these series.
std::array<std::string, std::size(kRunLocksParameters)> run_lock_values(
    const std::set<std::string>& series) {
  TextArray keys;
  for (const std::int32_t key : series_lock_keys(series)) keys.add(std::to_string(key));
  return {std::to_string(kRunLockKey), std::to_string(kSeriesLockClass), keys.take()};
}

}  // namespace

bool BackOffice::try_run_locks(const std::set<std::string>& series) {
  auto values = run_lock_values(series);
  bool taken = false;
  try {
    taken = impl_->run(kTryRunLocks, values).text(0, 0) == "t";
  } catch (...) {
    release_run_locks();  // a try cut short may have taken some
    throw;
  }
  if (!taken) release_run_locks();
  return taken;
}

bool BackOffice::first_contact(const std::set<std::string>& series) {
  const auto values = run_lock_values(series);
  // One implicit transaction: when the first fails, the try is not made.
  const std::array calls{Connection::Call{kUltCupomServ, {}},
                         Connection::Call{kTryRunLocks, values}};
  bool taken = false;
  try {
    taken = impl_->run_all(calls)[1].text(0, 0) == "t";
  } catch (...) {
    release_run_locks();
    throw;
  }
  if (!taken) release_run_locks();
  return taken;
}

void BackOffice::release_run_locks() noexcept {
  if (!impl_->is_open()) return;  // the session went, and the locks with it
  try {
    impl_->run(kReleaseRunLocks);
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

}  // namespace tarvelo
