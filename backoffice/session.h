// The back office's session as the parts of backoffice.h share it: the settings in force, the
// connection when one is open, and what the session knows: of the catalog (SessionCatalog), the
// locks of a pooler's session (PooledRunLock), what is on its way (LedgerBook). A part asks it
// to open, bind or run, or sends through the book; the session opens a closed connection first,
// with the server and password last given, and whatever the session knows goes when it closes.
// Used inside backoffice/ only. Not thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backoffice/connection.h"
#include "backoffice/connection_settings.h"
#include "backoffice/database_error.h"
#include "backoffice/database_place.h"
#include "backoffice/ledger_book.h"
#include "backoffice/pooled_run_lock.h"
#include "backoffice/result.h"
#include "backoffice/session_catalog.h"
#include "backoffice/statements.h"

namespace tarvelo {

class Session {
 public:
  explicit Session(ConnectionSettings settings) : settings_(std::move(settings)), book_(*this) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // A changed value closes an open connection; the same one changes nothing.
  void set_server(const std::string& server);
  void set_password(const std::string& password);
  DatabasePlace where() const;

  bool is_open() const { return connection_ && connection_->is_open(); }
  // Closes the connection, and the lock session of a pooler's; what the session knew goes.
  void close();
  // Opens a closed connection; its settings are left to go with its first statement.
  void open();
  // REQUIRES: open.
  Connection& connection() { return *connection_; }
  // Which of the connections opened so far is the open one, counted from 1: what outlasts a
  // connection is known by it.
  std::uint64_t connection_number() const { return opened_; }
  void send_settings() { connection_->send_settings(); }

  // Whether the open session is the program's own, as the settings' answer says; a session
  // whose settings have not been answered yet sends them first, unless answers are on their way.
  // REQUIRES: open.
  bool own_session();
  Connection::Session kind() const {
    return is_open() ? connection_->session() : Connection::Session::kUnknown;
  }
  bool known_pooled() const { return kind() == Connection::Session::kPooled; }
  // REQUIRES: open.
  const std::string& backend_pid() const { return connection_->told_backend_pid(); }

  // The locks of a pooler's session, tried once on a session of their own, opened at the
  // first try (see PooledRunLock). REQUIRES: open.
  bool try_pooled_locks(const std::array<std::string, 3>& values);
  void release_pooled_locks() noexcept;

  // The calls that begin a write transaction: none on a session of its own; on a pooler's, the
  // guard of the run's locks. Throws LinkLost, the session closed, where no run's locks are held
  // there. REQUIRES: open.
  std::vector<Connection::Call> write_guard();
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

  // A value bound as run() binds it: a number checked and made ready for its column, a text
  // checked. Throws StatementRefused for a value refused. REQUIRES: open.
  std::string bound(const Parameter& parameter, std::string_view text);

  // Runs one statement, `values` the texts as they came; the numbers among them are made ready
  // to bind in place, and a value refused fails before anything is sent. The answers on their
  // way are read first (LedgerBook::read_all).
  Result run(const Statement& statement, std::span<std::string> values = {});
  // The same for a statement that writes: on a pooler's session, behind the guard of the run's
  // locks, in its transaction.
  Result run_write(const Statement& statement, std::span<std::string> values);
  // The calls in one round trip and one transaction, as Connection::execute_all runs them.
  std::vector<Result> run_all(std::span<const Connection::Call> calls);

  // What the session knows of the catalog; the batch statements built at its first batch.
  SessionCatalog& catalog() { return catalog_; }
  const BatchStatements& batch_statements();
  // The columns' types as the catalog gives them, asked unless the session knows them.
  const ColumnTypes& column_types();

  // What is on its way on the open session.
  LedgerBook& book() { return book_; }

 private:
  // Asks the catalog's questions unless the session knows their answers. REQUIRES: open.
  void ask_catalog();
  // Opens a closed connection; `values` as run() takes them are made ready to bind.
  void bind(const Statement& statement, std::span<std::string> values);
  // A checked number bound to a whole-number column loses a fraction of zeros, and fails on any
  // other. REQUIRES: open.
  void fit_to_column(std::string& value, const char* column);
  // A write on a pooler's session whose run has no locks there: nothing more may be written in
  // it, and the run ends as after a lost link.
  [[noreturn]] void lost_run_lock();

  ConnectionSettings settings_;
  std::string server_;  // empty: the local machine
  std::string password_;
  std::unique_ptr<Connection> connection_;
  std::uint64_t opened_ = 0;                    // connections opened
  std::unique_ptr<PooledRunLock> pooled_lock_;  // of a pooler's open session, once tried
  SessionCatalog catalog_;                      // of the open session
  LedgerBook book_;                             // on the open session
};

}  // namespace tarvelo
