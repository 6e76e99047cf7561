// The ledger of what is on its way to the server: every batch look-up and batch insert that
// Batches sent to be answered later, every read of a reconcile (Reads, reads.h), and the run's
// first contact, in the order they went, each under its id and in one of these states:
//   kSent      on its way, its answer not yet read;
//   kAnswered  a look-up's or a read's answer read, kept until it is taken;
//   kCommitted an insert's answer read: it was committed;
//   kRefused   refused, by the server or by a check before anything was sent;
//   kTimedOut  the server's statement_timeout ended it, which left nothing done;
//   kGone      taken, or forgotten, or gone with the session.
// Answers come back in the order the statements went: reading one reads those before it, and
// keeps theirs. Taking an answer hands it over once. An insert may be sent after another, before
// that one's answer is in (Batches::send_insert): the ledger numbers the inserts, and the session
// keeps the number of the last one committed (kInsertCommitted), so that the one after it
// inserts nothing unless that one was committed.
//
// The one owner of that knowledge: the connection under it only moves statements and results,
// and the run keeps the ids. Every statement of RowStatements, Catalog or Locks first reads
// whatever is still on its way. What is on its way goes when the session closes. Views the back
// office's session; lives no longer than it.
#pragma once

#include <compare>
#include <cstdint>
#include <set>

#include "backoffice/batch_keys.h"

namespace tarvelo {

class Session;

// The id of a look-up, or of an insert, in the ledger; ids grow in the order things are sent.
struct LookUpId {
  std::uint64_t number = 0;
  friend auto operator<=>(const LookUpId&, const LookUpId&) = default;
};
struct InsertId {
  std::uint64_t number = 0;
  friend auto operator<=>(const InsertId&, const InsertId&) = default;
};
// The id of a read of a reconcile, whose answer Reads takes.
struct ReadId {
  std::uint64_t number = 0;
  friend auto operator<=>(const ReadId&, const ReadId&) = default;
};

class Ledger {
 public:
  enum class State { kSent, kAnswered, kCommitted, kRefused, kTimedOut, kGone };

  explicit Ledger(Session& session) : session_(session) {}
  Ledger(const Ledger&) = delete;
  Ledger& operator=(const Ledger&) = delete;

  // Where it stands now; reads nothing.
  State state(LookUpId look_up) const;
  State state(InsertId insert) const;
  State state(ReadId read) const;

  // Reads the answers of the look-ups on their way that no insert is ahead of, keeping them.
  void read_look_ups();
  // A look-up's answer, in the keys' order, read now unless it was; then it is gone. Throws what
  // Batches::look_up_batch throws for it. REQUIRES: not gone.
  BatchFound take(LookUpId look_up);
  // The same, kept for a later take or forget.
  const BatchFound& answer(LookUpId look_up);
  // What became of an insert, read now unless it was; then it is gone: the items it inserted, or
  // the failure Batches::insert_batch throws for it. REQUIRES: not gone.
  long take(InsertId insert);
  // Its answer is not wanted: read and dropped in its turn, or dropped now.
  void forget(LookUpId look_up);
  void forget(InsertId insert);
  void forget(ReadId read);

  // After an interruption: reads the answers still on their way, within the wait that the
  // interruption left, and gives the inserts that were committed, those read before among them;
  // one whose answer did not come is not known to be. Then everything is gone. Throws nothing.
  std::set<InsertId> committed_on_their_way() noexcept;

 private:
  Session& session_;
};

}  // namespace tarvelo
