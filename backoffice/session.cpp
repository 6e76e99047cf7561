#include "backoffice/session.h"

#include <utility>

#include "backoffice/number.h"
#include "backoffice/server_address.h"

namespace tarvelo {
namespace {

template <typename Visit>
void for_each_number(const Statement& statement, std::span<std::string> values, Visit visit) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    const Parameter& parameter = statement.parameters[i];
    if (parameter.kind == Kind::kNumber) visit(values[i], parameter.column);
  }
}

}  // namespace

void Session::set_server(const std::string& server) {
  if (server != server_) close();
  server_ = server;
}

void Session::set_password(const std::string& password) {
  if (password != password_) close();
  password_ = password;
}

DatabasePlace Session::where() const {
  return {host_name(server_), settings_.port, settings_.database};
}

void Session::close() {
  pooled_lock_.reset();
  connection_.reset();
  catalog_.reset();
  book_.clear();
}

void Session::open() {
  if (is_open()) return;
  close();
  connection_ = Connection::open(server_, ipv4_addresses(server_), settings_, password_);
  ++opened_;
}

bool Session::own_session() {
  if (connection_->session() == Connection::Session::kUnknown && !book_.on_the_wire()) {
    connection_->send_settings();
  }
  return connection_->session() == Connection::Session::kOwn;
}

bool Session::try_pooled_locks(const std::array<std::string, 3>& values) {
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

void Session::release_pooled_locks() noexcept {
  if (pooled_lock_) pooled_lock_->release();
  pooled_lock_.reset();
}

std::vector<Connection::Call> Session::write_guard() {
  if (own_session()) return {};
  if (!pooled_lock_ || !pooled_lock_->held()) lost_run_lock();
  const auto guard = pooled_lock_->guard_calls();
  return {guard.begin(), guard.end()};
}

void Session::lost_run_lock() {
  close();
  throw LinkLost(std::string(kRunLockLost));
}

std::string Session::bound(const Parameter& parameter, std::string_view text) {
  if (parameter.kind == Kind::kText) return text_parameter(std::string(text), parameter.column);
  std::string value = number_parameter(text, parameter.column);
  fit_to_column(value, parameter.column);
  return value;
}

Result Session::run(const Statement& statement, std::span<std::string> values) {
  bind(statement, values);
  book_.read_all();
  return connection_->execute(statement, values);
}

Result Session::run_write(const Statement& statement, std::span<std::string> values) {
  bind(statement, values);
  book_.read_all();
  std::vector<Connection::Call> calls = write_guard();
  if (calls.empty()) return connection_->execute(statement, values);
  calls.push_back({statement, values});
  return guarded([&] { return std::move(connection_->execute_all(calls).back()); });
}

std::vector<Result> Session::run_all(std::span<const Connection::Call> calls) {
  open();
  book_.read_all();
  return connection_->execute_all(calls);
}

const BatchStatements& Session::batch_statements() {
  open();
  if (!catalog_.built()) {
    ask_catalog();
    catalog_.build(connection_->server_version());
  }
  return *catalog_.built();
}

const ColumnTypes& Session::column_types() {
  open();
  ask_catalog();
  return catalog_.types();
}

void Session::ask_catalog() {
  if (catalog_.knows()) return;
  std::vector<Result> results = run_all(catalog_.calls());
  catalog_.take(results, 0);
}

void Session::bind(const Statement& statement, std::span<std::string> values) {
  for_each_number(statement, values, [](std::string& value, const char* column) {
    value = number_parameter(value, column);
  });
  for (std::size_t i = 0; i < values.size(); ++i) {
    const Parameter& parameter = statement.parameters[i];
    if (parameter.kind == Kind::kText) text_parameter(values[i], parameter.column);
  }
  open();
  for_each_number(statement, values,
                  [this](std::string& value, const char* column) { fit_to_column(value, column); });
}

void Session::fit_to_column(std::string& value, const char* column) {
  if (value.find('.') == std::string::npos) return;
  // Asked of this session's server with the batch statements' catalog, or else the first time a
  // number with a fraction is to be bound, so that no schema's types are assumed here.
  if (!catalog_.whole_number_columns()) {
    book_.read_all();
    catalog_.take_whole_number_columns(connection_->execute(kWholeNumberColumns, {}));
  }
  if (catalog_.whole_number_columns()->contains(column)) {
    value = whole_number_parameter(value, column);
  }
}

}  // namespace tarvelo
