#include "backoffice/ledger.h"

#include "backoffice/ledger_book.h"
#include "backoffice/session.h"

namespace tarvelo {

Ledger::State Ledger::state(LookUpId look_up) const {
  return session_.book().state(look_up.number);
}

Ledger::State Ledger::state(InsertId insert) const { return session_.book().state(insert.number); }

Ledger::State Ledger::state(ReadId read) const { return session_.book().state(read.number); }

void Ledger::read_look_ups() { session_.book().read_look_ups(); }

BatchFound Ledger::take(LookUpId look_up) { return session_.book().take(look_up); }

const BatchFound& Ledger::answer(LookUpId look_up) { return session_.book().answer(look_up); }

long Ledger::take(InsertId insert) { return session_.book().take(insert); }

void Ledger::forget(LookUpId look_up) { session_.book().forget(look_up.number); }

void Ledger::forget(InsertId insert) { session_.book().forget(insert.number); }

void Ledger::forget(ReadId read) { session_.book().forget(read.number); }

std::set<InsertId> Ledger::committed_on_their_way() noexcept {
  return session_.book().committed_on_their_way();
}

}  // namespace tarvelo
