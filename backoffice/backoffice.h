// The back-office database: the one connection POSTGRES and the statements run on it. It only
// reads and inserts; every statement commits on its own (no transactions), so rows inserted
// before a failure stay. Every statement operation on a closed connection (never opened, or
// lost) opens it first with the server and password of the last conecta and the settings given
// at construction; when that fails, it throws and nothing is sent.
//
// Every failure is thrown as a DatabaseError with the message the operator sees, of the type
// that says its kind (database_error.h): StatementRefused when the server rejected the statement
// or a value of it, or a value meant for a number column is not a number (optional minus,
// digits, optional point and digits) or has a fraction other than zeros where the column holds
// whole numbers only, both refused before anything is sent; LinkLost when the link broke or no
// answer came within the answer time-out, which leaves the connection closed, to be opened anew
// by the next operation; DatabaseError itself when the server cannot be reached or refuses the
// log-in. Every value is a bound parameter, never part of a statement's text.
//
// Behind a pooler (a session that is not the program's own, see Connection::Session) nothing is
// left in the session between two transactions: the run's locks are held by a session of their
// own (PooledRunLock), and every write transaction begins with their guard; a write that finds
// them lost, or not taken, fails with LinkLost ("The run lost its lock on the server: nothing
// more was stored"), the sessions closed.
//
// An interruption (ConnectionSettings::interrupt) throws Interrupted, the session closed,
// unless it came while the server was answering a statement that it then carried out all the
// same: that operation returns as usual, and the caller sees the interruption at its next look.
//
// Not thread-safe: one caller, one statement at a time. The object owns the session; it ends,
// closing it, when the object goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backoffice/connection.h"
#include "backoffice/connection_settings.h"
#include "backoffice/database_place.h"
#include "backoffice/result.h"
#include "mfd/records.h"

namespace tarvelo {

// What consulta_doc_aberto found: the row count and, when there is a row, the dcf_numero of the
// first one in its decimal text form.
struct OpenCoupons {
  long rows = 0;
  std::string dcf_numero;
};

// The keys of a batch's look-ups, viewing the texts of its records.
struct CouponKey {
  std::string_view number;
  std::string_view series;
};
struct ItemKey {
  std::string_view number;  // the coupon's number and series
  std::string_view series;
  std::string_view item;  // the item's number
};

// What the tables hold for one coupon key of a batch.
struct CouponFound {
  std::size_t same_as = 0;  // position of the batch's first key that the server holds equal
  bool keeps_form = true;   // the key stored is found by itself (no rounding, no cut)
  long rows = 0;            // as consulta_doc counts them
  long open_rows = 0;       // as consulta_doc_aberto counts them
  std::string open_key;     // dcf_numero of an open row, when there is one
  std::string compared{};   // the number and series as the server compares them, in one text
};
// What the tables hold for one item key of a batch.
struct ItemFound {
  std::size_t same_as = 0;  // position of the batch's first item number the server holds equal
  bool keeps_form = true;
  long rows = 0;  // 1 when the coupon's one open row has an item of this number; else 0
};
struct BatchFound {
  std::vector<CouponFound> coupons;
  std::vector<ItemFound> items;
};

class BackOffice {
 public:
  explicit BackOffice(ConnectionSettings settings = {});
  ~BackOffice();
  BackOffice(const BackOffice&) = delete;
  BackOffice& operator=(const BackOffice&) = delete;

  // Stores server and password (a change closes an open connection), then connects unless open.
  // Returns whether the connection is open; a failed attempt throws instead. An empty server is
  // the local machine.
  bool conecta(const std::string& server, const std::string& password);
  // As conecta, but a session it opens sends its settings with its first statement, in the
  // same round trip, rather than at once on their own: for a caller whose first statement
  // follows. A server that lets the log-in through and then says nothing fails that statement.
  bool log_in(const std::string& server, const std::string& password);
  // Whether a session is open now; asks nothing of the server.
  bool connected() const;
  // Whether the open session is known to be the program's own, a session of the server with
  // nothing between that deals its server connections out to other clients; asks nothing of the
  // server. Only such a session keeps anything from one transaction for the next (see
  // send_insert).
  bool session_is_own() const;

  // Reads the newest coupon document and lets its row go: the run's first contact with the
  // server, which shows whether it can be reached.
  void consulta_ult_cupom_serv();
  // The number of coupon documents, cancelled or not, with this coupon number and series.
  long consulta_doc(const std::string& cupom, const std::string& serie);
  // Inserts the coupon as a document of the company and user, both whole numbers as typed;
  // dcf_cancelado is "S" for a cancelled coupon (IndCanc "S") and the column's default
  // otherwise. Stored when it returns; returns the rows the server added, which a trigger or
  // rule of the back office may make 0.
  long insere_cupom_doc(const Cupom& cupom, const std::string& empresa, const std::string& usuario);
  // The coupon documents with this number and series that are not cancelled: their count and
  // the key of the first.
  OpenCoupons consulta_doc_aberto(const std::string& coo_doc, const std::string& serie);
  // The number of items stored under the coupon key `chave` with this item number.
  long consulta_cp_pro(const std::string& chave, const std::string& num_item);
  // Inserts the item under the coupon key `chave`. Stored when it returns; returns the rows the
  // server added, as insere_cupom_doc.
  long insere_item(const std::string& chave, const ItemCupom& item);

  // A batch's look-ups in one round trip, the answers in the keys' order. Numbers are checked
  // and bound as the operations above bind them.
  BatchFound look_up_batch(std::span<const CouponKey> coupons, std::span<const ItemKey> items);
  // Throws what look_up_batch throws for an item of this number when the number is refused
  // before anything is sent; sends nothing but, once a session, what it needs to know of the
  // columns.
  void check_item_number(std::string_view num_item);
  // In one round trip and one transaction: `coupons` as insere_cupom_doc inserts them, in their
  // order, then each of `items` under the coupon key `chaves` gives it (the dcf_numero of its
  // coupon's one open row) or, where `chaves` gives none (it is empty or shorter, or the key
  // is empty), under the key of the one open coupon of its coo_doc and serie; unless that
  // coupon has an item of its number already. Returns the items stored. When it throws,
  // nothing of it is stored.
  long insert_batch(std::span<const Cupom* const> coupons, const std::string& empresa,
                    const std::string& usuario, std::span<const ItemCupom* const> items,
                    std::span<const std::string_view> chaves = {});

  // look_up_batch and insert_batch in halves, so that a batch's statements can be on their way
  // while the answers of those before are: each send_ queues its statements behind those sent
  // before (the server runs them in that order), as a transaction of their own, and throws what
  // the whole operation throws before anything is sent; each answer reads the answer of the
  // oldest send, of its kind, and throws what the whole operation throws for it. A refused send
  // leaves those after it to run. Any other operation first reads and drops the answers nobody
  // asked for.
  void send_look_up(std::span<const CouponKey> coupons, std::span<const ItemKey> items);
  BatchFound look_up_answer();
  // An insert is built first, its values bound and checked, copied, for the session it was
  // built in, so that it can be built while the server works, then sent.
  class PreparedInsert {
   public:
    PreparedInsert();
    PreparedInsert(PreparedInsert&&) noexcept;
    PreparedInsert& operator=(PreparedInsert&&) noexcept;
    ~PreparedInsert();

   private:
    friend class BackOffice;
    struct Parts;
    std::unique_ptr<Parts> parts_;
  };
  // Throws what insert_batch throws before anything is sent; sends nothing.
  PreparedInsert prepare_insert(std::span<const Cupom* const> coupons, const std::string& empresa,
                                const std::string& usuario, std::span<const ItemCupom* const> items,
                                std::span<const std::string_view> chaves = {});
  // One sent `after_the_one_before` stores nothing unless the last insert sent before it that
  // had anything to store was stored: it can go before that one's answer is in, and is refused
  // with it. REQUIRES for that: session_is_own().
  // Returns the number the insert goes by in inserts_stored_on_their_way().
  std::uint64_t send_insert(PreparedInsert insert, bool after_the_one_before = false);
  long insert_answer();
  // Reads and drops the answers not yet read; a refused send is no failure.
  void drop_answers();
  // After an interruption: reads the answers not yet read, within the wait that the
  // interruption left, and gives the numbers of the inserts among them that were stored; one
  // whose answer did not come is not known to be. Throws nothing.
  std::set<std::uint64_t> inserts_stored_on_their_way() noexcept;
  // Whether the tables have triggers or rules on insert (kInsertsRewritten), which may keep or
  // change rows otherwise than they are inserted: what a dry run cannot foresee.
  bool inserts_rewritten();
  // Whether the item number column is compared as a number, so that item numbers of equal value
  // (as canonical texts) are one. Asks the catalog once a session.
  bool items_compared_as_numbers();
  // Whether two coupon keys are equal exactly when the compared texts of their look-ups are, so
  // that they tell the coupons of different batches apart as the server does. Asks the catalog
  // once a session.
  bool coupon_keys_compared_as_texts();

  // Whether insert_batch would take every value of the same batch, foreseen without storing,
  // locking or taking a sequence value, with rights to read only: the values are checked and
  // bound as there, and the server makes each what its column would store, in one round trip.
  // Throws, for the first value refused in the order of the one-row inserts (coupons, then
  // items), what insere_cupom_doc or insere_item would throw for it. It asks
  // nothing of the tables: the values of every record are checked, also of an item that
  // insert_batch would leave out, its coupon missing or its number stored already.
  void check_batch(std::span<const Cupom* const> coupons, const std::string& empresa,
                   const std::string& usuario, std::span<const ItemCupom* const> items);

  // The run's locks for the series of its file (see kTryRunLocks and series_lock.h): one try of
  // them all, never waiting, true once this session holds every one (behind a pooler: the
  // session of the locks, and then no write of a run that held them before is under way). When
  // it returns false or throws, none of them is held. Opens a closed connection first, like
  // every statement. Throws DatabaseError for a pool in statement mode, which cannot hold them.
  bool try_run_locks(const std::set<std::string>& series);
  // The run's first contact: consulta_ult_cupom_serv and a try_run_locks, in one round trip,
  // with what the batch statements need of the catalog when `series` names any. Throws what
  // consulta_ult_cupom_serv throws, having taken nothing; otherwise returns and holds as
  // try_run_locks.
  //
  // With `first`, the look-up of the run's first batch goes in the same round trip, behind the
  // rest, as send_look_up sends it. Before the session knows the catalog it goes with the
  // statement of the tables as db/schema.sql makes them, whose answer counts only when the
  // catalog then gives that same statement. first_look_up_sent() then says whether its answer
  // waits for look_up_answer(): only when the locks were taken too, by this session.
  struct FirstLookUp {
    std::span<const CouponKey> coupons;
    std::span<const ItemKey> items;
  };
  bool first_contact(const std::set<std::string>& series,
                     std::optional<FirstLookUp> first = std::nullopt);
  bool first_look_up_sent() const;
  // Gives back every lock that try_run_locks took, and ends the session of the locks; when that
  // cannot be done the session is closed, which frees them too.
  void release_run_locks() noexcept;

  // The lock as older copies of the program take it: kRunLockKey alone, exclusively. One try,
  // true once this session holds it; while it does, no run of this copy or an older one gets
  // its locks.
  bool try_run_lock();
  // Gives that lock back; when that cannot be done the session is closed, which frees it too.
  void release_run_lock() noexcept;

  // Ends the session, and the one of the locks, which frees them without a round trip; the next
  // statement operation opens a new one. For a caller that sends nothing more.
  void end_session() noexcept;

  // The server, port and database in force, for messages.
  DatabasePlace where() const;

  // Reads of a reconcile (backoffice/reconcile_reads.h), apart from the run's operations: the
  // caller's own statements, its values bound and checked by itself. send_reads queues `calls`
  // behind those sent before, in one round trip of their own, as send_look_up queues a look-up;
  // read_answers gives the results of the oldest such send, in order, and throws as
  // look_up_answer throws. Opens a closed connection first, like every statement.
  void send_reads(std::span<const Connection::Call> calls);
  std::vector<Result> read_answers();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo
