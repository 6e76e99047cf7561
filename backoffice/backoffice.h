// The back-office database: one session with the server, which the front ends log in, and the
// parts that work on it, each with its own header:
//   rows()     RowStatements, the statements of the run one statement at a time (consulta_*,
//              insere_*), each committed on its own;
//   batches()  Batches, the statements of a batched run and of a dry run, whole or in halves;
//   ledger()   Ledger, what is on its way: the halves sent, their answers and what became of them;
//   catalog()  Catalog, what the run asks of the catalog;
//   locks()    Locks, the run's locks and the lock of older copies;
//   reads()    Reads, the reads of a reconcile in one read-only transaction.
// A caller takes the parts it uses. Every statement operation on a closed session (never opened,
// or lost) opens it first with the server and password of the last conecta and the settings
// given at construction; when that fails, it throws and nothing is sent. Every value is a bound
// parameter, never part of a statement's text.
//
// Every failure is thrown as a DatabaseError with the message the operator sees, of the type
// that says its kind (database_error.h): StatementRefused when the server rejected the statement
// or a value of it, or our own check refused a value before sending it; LinkLost when the link
// broke or no answer came within the answer time-out, which leaves the session closed, to be
// opened anew by the next operation; DatabaseError itself when the server cannot be reached or
// refuses the log-in.
//
// Behind a pooler (a session that is not the program's own, see Connection::Session) nothing is
// left in the session between two transactions: the run's locks are held by a session of their
// own (PooledRunLock), and every write transaction begins with their guard; a write that finds
// them lost, or not taken, fails with LinkLost ("The run lost its lock on the server: nothing
// more was committed"), the sessions closed.
//
// An interruption (ConnectionSettings::interrupt) throws Interrupted, the session closed,
// unless it came while the server was answering a statement that it then carried out all the
// same: that operation returns as usual, and the caller sees the interruption at its next look.
//
// Not thread-safe: one caller, one statement at a time. The object owns the session; it ends,
// closing it, when the object goes. Making it sends nothing: the session opens at conecta,
// log_in or the first statement.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "backoffice/batch_keys.h"
#include "backoffice/batches.h"
#include "backoffice/catalog.h"
#include "backoffice/connection_settings.h"
#include "backoffice/database_place.h"
#include "backoffice/ledger.h"
#include "backoffice/locks.h"
#include "backoffice/reads.h"
#include "backoffice/row_statements.h"

namespace tarvelo {

class Session;

class BackOffice {
 public:
  explicit BackOffice(ConnectionSettings settings = {});
  ~BackOffice();
  BackOffice(const BackOffice&) = delete;
  BackOffice& operator=(const BackOffice&) = delete;

  // Stores server and password (a change closes an open session), then logs in unless open.
  // Returns whether the session is open; a failed attempt throws instead. An empty server is
  // the local machine.
  bool conecta(const std::string& server, const std::string& password);
  // As conecta, but a session it opens sends its settings with its first statement, in the
  // same round trip, rather than at once on their own: for a caller whose first statement
  // follows. A server that lets the log-in through and then says nothing fails that statement.
  bool log_in(const std::string& server, const std::string& password);
  // Whether a session is open now; asks nothing of the server.
  bool connected() const;
  // The server, port and database in force, for messages.
  DatabasePlace where() const;
  // Ends the session, and the one of the locks, which frees them without a round trip; the next
  // statement operation opens a new one. For a caller that sends nothing more.
  void end_session() noexcept;

  // The run's first contact: consulta_ult_cupom_serv and a Locks::try_run_locks, in one round
  // trip, with what the batch statements need of the catalog when `series` names any. Throws
  // what consulta_ult_cupom_serv throws, having taken nothing; otherwise the locks are held as
  // try_run_locks holds them when FirstContact::locks_held says so.
  //
  // With `first`, the look-up of the run's first batch goes in the same round trip, behind the
  // rest, as Batches::send_look_up sends it. Before the session knows the catalog it goes with
  // the statement of the tables as db/schema.sql makes them, whose answer counts only when the
  // catalog then gives that same statement. FirstContact::look_up then says under which id the
  // ledger keeps its answer: only when the locks were taken too, by this session.
  //
  // Whatever was on its way before, and not taken, goes.
  struct FirstLookUp {
    std::span<const CouponKey> coupons;
    std::span<const ItemKey> items;
  };
  struct FirstContact {
    bool locks_held = false;
    std::optional<LookUpId> look_up{};
  };
  FirstContact first_contact(const std::set<std::string>& series,
                             std::optional<FirstLookUp> first = std::nullopt);

  RowStatements& rows() { return rows_; }
  Batches& batches() { return batches_; }
  Ledger& ledger() { return ledger_; }
  Catalog& catalog() { return catalog_; }
  Locks& locks() { return locks_; }
  Reads& reads() { return reads_; }

 private:
  std::unique_ptr<Session> session_;
  RowStatements rows_;
  Batches batches_;
  Ledger ledger_;
  Catalog catalog_;
  Locks locks_;
  Reads reads_;
};

}  // namespace tarvelo
