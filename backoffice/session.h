// The back office's session as the parts of backoffice.h share it: the settings in force, the
// connection when one is open, and what the session knows: of the catalog (SessionCatalog), the
// locks of a pooler's session (PooledRunLock), the statements on their way. A part asks it to
// open, bind, run or send; the session opens a closed connection first, with the server and
// password last given, and whatever the session knows goes when it closes.
// Used inside backoffice/ only. Not thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backoffice/connection.h"
#include "backoffice/connection_settings.h"
#include "backoffice/database_error.h"
#include "backoffice/database_place.h"
#include "backoffice/look_up_values.h"
#include "backoffice/pooled_run_lock.h"
#include "backoffice/result.h"
#include "backoffice/session_catalog.h"
#include "backoffice/statements.h"

namespace tarvelo {

class Session {
 public:
  explicit Session(ConnectionSettings settings) : settings_(std::move(settings)) {}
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
  void send_settings() { connection_->send_settings(); }

  // Whether the open session is the program's own, as the settings' answer says; a session
  // whose settings have not been answered yet sends them first, unless answers are awaited.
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
  // way go unread.
  Result run(const Statement& statement, std::span<std::string> values = {});
  // The same for a statement that writes: on a pooler's session, behind the guard of the run's
  // locks, in its transaction.
  Result run_write(const Statement& statement, std::span<std::string> values);
  // The calls in one round trip and one transaction, as Connection::execute_all runs them.
  std::vector<Result> run_all(std::span<const Connection::Call> calls);

  // What the session knows of the catalog; the batch statements built at its first batch.
  SessionCatalog& catalog() { return catalog_; }
  const BatchStatements& batch_statements();

  // What a send is, for its answer.
  struct Sent {
    enum class Kind { kLookUp, kInsert, kContact } kind = Kind::kLookUp;
    LookUpShape look_up{};
    long items = 0;            // the items an insert stores
    std::uint64_t number = 0;  // an insert's, from 1
    bool marked = false;       // an insert's last statement keeps its number (kInsertStored)
    bool nothing = false;      // no statement: nothing went to the server
  };
  // Queues `calls` behind those sent before, to be answered by receive() in the same order.
  void send(std::span<const Connection::Call> calls, Sent sent);
  // The answers of the oldest send, which must be of `kind`.
  std::vector<Result> receive(Sent::Kind kind, Sent& sent);
  // Reads and drops the answers not yet read; a refused send is no failure.
  void drop_answers();
  // Whether a send is on the open session, its answer not yet read, and of which kind.
  bool has_sent() const { return is_open() && !sent_.empty(); }
  Sent::Kind oldest_sent() const { return sent_.front().kind; }
  // Drops the sends whose answers will not be read.
  void forget_sent() { sent_.clear(); }

  std::uint64_t inserts_marked = 0;  // inserts sent with their number (see kInsertStored)
  std::uint64_t inserts_sent = 0;    // every insert sent, for inserts_stored_on_their_way

 private:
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
  std::unique_ptr<PooledRunLock> pooled_lock_;  // of a pooler's open session, once tried
  SessionCatalog catalog_;                      // of the open session
  std::deque<Sent> sent_;                       // on the open session, answers unread
};

}  // namespace tarvelo
