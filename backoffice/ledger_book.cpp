#include "backoffice/ledger_book.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <utility>

#include "backoffice/database_error.h"
#include "backoffice/interrupted.h"
#include "backoffice/session.h"
#include "backoffice/statements.h"

namespace tarvelo {

Connection::Sent LedgerBook::send(std::span<const Connection::Call> calls) {
  if (session_.known_pooled()) read_all();
  return session_.connection().send_all(calls);
}

LookUpId LedgerBook::send_look_up(std::span<const Connection::Call> calls, LookUpShape shape) {
  Connection::Sent wire = send(calls);
  Entry& entry = entries_.emplace_back(Entry{.kind = Entry::Kind::kLookUp, .id = ++last_id_});
  entry.wire = std::move(wire);
  entry.shape = std::move(shape);
  return {entry.id};
}

LookUpId LedgerBook::refused_look_up(std::exception_ptr failure) {
  Entry& entry = entries_.emplace_back(Entry{.kind = Entry::Kind::kLookUp, .id = ++last_id_});
  entry.state = Ledger::State::kRefused;
  entry.failure = std::move(failure);
  return {entry.id};
}

InsertId LedgerBook::send_insert(std::span<const Connection::Call> statements,
                                 std::vector<Connection::Call> guard, long items,
                                 std::optional<InsertId> after) {
  if (after && after != last_insert_) {
    throw std::logic_error("an insert goes after the last insert sent");
  }
  const InsertId insert{last_id_ + 1};
  Entry entry{.kind = Entry::Kind::kInsert, .id = insert.number, .items = items, .after = after};
  if (statements.empty()) {
    entry.state = Ledger::State::kCommitted;
  } else {
    // A pooler's session keeps nothing for the next transaction: its inserts go one at a time,
    // each behind the guard of the run's locks.
    const bool numbered = guard.empty();
    if (!numbered && after) {
      throw std::logic_error("an insert sent after the one before needs a session of its own");
    }
    const std::array<std::string, 1> before{std::to_string(last_numbered_)};
    const std::array<std::string, 1> kept{std::to_string(insert.number)};
    std::vector<Connection::Call> calls = std::move(guard);
    if (after) calls.push_back({kInsertAfterCommitted, before});
    for (const Connection::Call& call : statements) calls.push_back(call);
    if (numbered) calls.push_back({kInsertCommitted, kept});
    entry.wire = send(calls);
    if (numbered) last_numbered_ = insert.number;
  }
  last_id_ = insert.number;
  last_insert_ = insert;
  entries_.push_back(std::move(entry));
  return insert;
}

void LedgerBook::send_contact(std::span<const Connection::Call> calls) {
  Connection::Sent wire = send(calls);
  Entry& entry = entries_.emplace_back(Entry{.kind = Entry::Kind::kContact, .id = ++last_id_});
  entry.wire = std::move(wire);
}

std::vector<Result> LedgerBook::take_contact() {
  const auto contact = std::find_if(entries_.begin(), entries_.end(), [](const Entry& entry) {
    return entry.kind == Entry::Kind::kContact;
  });
  if (contact == entries_.end()) throw std::logic_error("no first contact on its way");
  return take_results(contact->id);
}

ReadId LedgerBook::send_read(std::span<const Connection::Call> calls) {
  Connection::Sent wire = session_.connection().send_all(calls);
  Entry& entry = entries_.emplace_back(Entry{.kind = Entry::Kind::kRead, .id = ++last_id_});
  entry.wire = std::move(wire);
  return {entry.id};
}

std::vector<Result> LedgerBook::take(ReadId read) { return take_results(read.number); }

Ledger::State LedgerBook::state(std::uint64_t id) const {
  const Entry* entry = find(id);
  return entry != nullptr && entry->wanted ? entry->state : Ledger::State::kGone;
}

void LedgerBook::read_look_ups() {
  for (const Entry* next = oldest_on_the_wire();
       next != nullptr && next->kind == Entry::Kind::kLookUp; next = oldest_on_the_wire()) {
    read_next();
  }
}

BatchFound LedgerBook::take(LookUpId look_up) {
  Entry& entry = read_through(look_up.number);
  BatchFound answer = std::move(entry.answer);
  const std::exception_ptr failure = entry.failure;
  erase(entry.id);
  if (failure) std::rethrow_exception(failure);
  return answer;
}

const BatchFound& LedgerBook::answer(LookUpId look_up) {
  const Entry& entry = read_through(look_up.number);
  if (entry.failure) std::rethrow_exception(entry.failure);
  return entry.answer;
}

long LedgerBook::take(InsertId insert) {
  Entry& entry = read_through(insert.number);
  const long items = entry.items;
  const std::exception_ptr failure = entry.failure;
  erase(entry.id);
  // The guard's failure is the run's locks lost.
  if (failure) session_.guarded([&] { std::rethrow_exception(failure); });
  // Committed at all, they are inserted as counted.
  return items;
}

void LedgerBook::forget(std::uint64_t id) {
  Entry* entry = find(id);
  if (entry == nullptr) return;
  if (entry->state == Ledger::State::kSent && entry->wire) {
    entry->wanted = false;
  } else {
    erase(id);
  }
}

std::set<InsertId> LedgerBook::committed_on_their_way() noexcept {
  std::set<InsertId> committed;
  const auto note = [&](std::uint64_t id) {
    const Entry* entry = find(id);
    if (entry != nullptr && entry->kind == Entry::Kind::kInsert &&
        entry->state == Ledger::State::kCommitted) {
      committed.insert({id});
    }
  };
  for (const Entry& entry : entries_) note(entry.id);
  try {
    while (session_.is_open() && on_the_wire()) {
      const std::uint64_t id = oldest_on_the_wire()->id;
      try {
        read_next();
      } catch (const Interrupted&) {
        // cancelled: the session stays as long as more is to be read
      }
      note(id);
    }
  } catch (...) {
    // the session went, and with it what was not answered
  }
  clear();
  return committed;
}

bool LedgerBook::on_the_wire() const { return oldest_on_the_wire() != nullptr; }

void LedgerBook::read_all() {
  while (on_the_wire()) read_next();
}

void LedgerBook::clear() {
  entries_.clear();
  last_insert_.reset();
}

LedgerBook::Entry* LedgerBook::find(std::uint64_t id) {
  const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                  [id](const Entry& entry) { return entry.id == id; });
  return entry == entries_.end() ? nullptr : &*entry;
}

const LedgerBook::Entry* LedgerBook::find(std::uint64_t id) const {
  const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                  [id](const Entry& entry) { return entry.id == id; });
  return entry == entries_.end() ? nullptr : &*entry;
}

const LedgerBook::Entry* LedgerBook::oldest_on_the_wire() const {
  const auto entry = std::find_if(entries_.begin(), entries_.end(), [](const Entry& entry) {
    return entry.state == Ledger::State::kSent && entry.wire;
  });
  return entry == entries_.end() ? nullptr : &*entry;
}

void LedgerBook::read_next() {
  if (!session_.is_open()) {
    clear();
    throw std::logic_error("nothing is on its way: the session went");
  }
  Entry& entry = *find(oldest_on_the_wire()->id);
  try {
    answered(entry, session_.connection().receive_all(*entry.wire));
  } catch (const LinkLost&) {
    clear();
    throw;
  } catch (const Interrupted&) {
    if (!session_.is_open()) {
      clear();
      throw;
    }
    entry.state = Ledger::State::kRefused;
    entry.failure = std::current_exception();
    if (!entry.wanted) erase(entry.id);
    throw;
  } catch (const StatementTimedOut&) {
    entry.state = Ledger::State::kTimedOut;
    entry.failure = std::current_exception();
  } catch (const DatabaseError&) {
    entry.state = Ledger::State::kRefused;
    entry.failure = std::current_exception();
  }
  if (!entry.wanted) erase(entry.id);
}

void LedgerBook::answered(Entry& entry, std::vector<Result> results) {
  switch (entry.kind) {
    case Entry::Kind::kLookUp:
      if (entry.wanted) entry.answer = found_of(results.front(), entry.shape);
      entry.state = Ledger::State::kAnswered;
      return;
    case Entry::Kind::kInsert:
      entry.state = Ledger::State::kCommitted;
      return;
    case Entry::Kind::kContact:
    case Entry::Kind::kRead:
      if (entry.wanted) entry.results = std::move(results);
      entry.state = Ledger::State::kAnswered;
      return;
  }
}

LedgerBook::Entry& LedgerBook::read_through(std::uint64_t id) {
  for (;;) {
    Entry* entry = find(id);
    if (entry == nullptr || !entry->wanted) throw std::logic_error("not on its way");
    if (entry->state != Ledger::State::kSent || !entry->wire) return *entry;
    read_next();
  }
}

std::vector<Result> LedgerBook::take_results(std::uint64_t id) {
  Entry& entry = read_through(id);
  std::vector<Result> results = std::move(entry.results);
  const std::exception_ptr failure = entry.failure;
  erase(entry.id);
  if (failure) std::rethrow_exception(failure);
  return results;
}

void LedgerBook::erase(std::uint64_t id) {
  const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                  [id](const Entry& entry) { return entry.id == id; });
  if (entry != entries_.end()) entries_.erase(entry);
}

}  // namespace tarvelo
