// The entries of the ledger (ledger.h), kept by the session: what went to the server to be
// answered later, in the order it went, with what reading its answer needs (the connection's
// token, a look-up's shape, an insert's items) and, once read, its answer (a read's and the
// contact's: their results) or failure. The parts
// of backoffice/ send through it; the run asks through Ledger. Used inside backoffice/ only.
#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "backoffice/batch_keys.h"
#include "backoffice/connection.h"
#include "backoffice/ledger.h"
#include "backoffice/look_up_values.h"
#include "backoffice/result.h"

namespace tarvelo {

class Session;

class LedgerBook {
 public:
  explicit LedgerBook(Session& session) : session_(session) {}
  LedgerBook(const LedgerBook&) = delete;
  LedgerBook& operator=(const LedgerBook&) = delete;

  // A look-up on its way, its answer to be read as `shape` says. Throws what sending throws,
  // recording nothing. REQUIRES: the session open.
  LookUpId send_look_up(std::span<const Connection::Call> calls, LookUpShape shape);
  // A look-up refused before anything was sent, with why.
  LookUpId refused_look_up(std::exception_ptr failure);
  // A batch insert of `items` items on its way, in its own transaction: `guard` first (the
  // write guard of a pooler's session; none on a session of its own, which numbers its inserts
  // with kInsertCommitted), then `statements`. With `after` it inserts nothing unless that
  // insert was committed. None of `statements`: nothing goes, and it is committed at once. Throws
  // what sending throws, recording nothing; std::logic_error for an `after` that is not the last
  // insert sent, or on a pooler's session. REQUIRES: the session open.
  InsertId send_insert(std::span<const Connection::Call> statements,
                       std::vector<Connection::Call> guard, long items,
                       std::optional<InsertId> after);
  // The run's first contact on its way; its results, once read, taken by take_contact().
  void send_contact(std::span<const Connection::Call> calls);
  std::vector<Result> take_contact();
  // A read on its way, as one transaction of its own unless the calls begin or end one; its
  // results taken by take(ReadId), which throws its failure. Throws what sending throws,
  // recording nothing. REQUIRES: the session open.
  ReadId send_read(std::span<const Connection::Call> calls);
  std::vector<Result> take(ReadId read);

  // As Ledger says.
  Ledger::State state(std::uint64_t id) const;
  void read_look_ups();
  BatchFound take(LookUpId look_up);
  const BatchFound& answer(LookUpId look_up);
  long take(InsertId insert);
  void forget(std::uint64_t id);
  std::set<InsertId> committed_on_their_way() noexcept;

  // Whether an answer is still to be read off the connection.
  bool on_the_wire() const;
  // Reads every answer still to be read, keeping those wanted, before a statement of its own.
  void read_all();
  // Everything goes: the session it was on went, or a run starts afresh.
  void clear();

 private:
  struct Entry {
    enum class Kind { kLookUp, kInsert, kContact, kRead } kind;
    std::uint64_t id;
    Ledger::State state = Ledger::State::kSent;
    std::optional<Connection::Sent> wire{};  // how its results are read; none when nothing went
    bool wanted = true;
    LookUpShape shape{};  // of a look-up, and then its answer
    BatchFound answer{};
    long items = 0;                   // of an insert
    std::optional<InsertId> after{};  // the insert it goes after, if any
    std::vector<Result> results{};    // of the contact or a read
    std::exception_ptr failure{};
  };

  // Puts `calls` on the wire as one transaction. A pooler gives the server to another client
  // once it has answered a transaction, whatever the client sent behind it, which can cut the
  // messages in two: on a pooler's session the answers on their way are read first, so that one
  // transaction at a time is on the wire.
  Connection::Sent send(std::span<const Connection::Call> calls);
  Entry* find(std::uint64_t id);
  const Entry* find(std::uint64_t id) const;
  const Entry* oldest_on_the_wire() const;
  // Reads the answer of the oldest entry on the wire into it, or drops it when unwanted. A
  // refusal or time-out is kept in the entry; a lost link, and an interruption that ends the
  // session, take every entry with them and are thrown; another interruption is kept and
  // thrown.
  void read_next();
  void answered(Entry& entry, std::vector<Result> results);
  // Reads until the entry is answered. Throws std::logic_error when it is gone.
  Entry& read_through(std::uint64_t id);
  // The results of the contact or a read, read now unless they were; then it is gone.
  std::vector<Result> take_results(std::uint64_t id);
  void erase(std::uint64_t id);

  Session& session_;
  std::deque<Entry> entries_;  // in the order they went
  std::uint64_t last_id_ = 0;
  std::optional<InsertId> last_insert_;  // the last insert sent
  std::uint64_t last_numbered_ = 0;      // the last insert whose number the session keeps
};

}  // namespace tarvelo
