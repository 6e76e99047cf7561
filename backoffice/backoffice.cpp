#include "backoffice/backoffice.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backoffice/batch_statements.h"
#include "backoffice/database_error.h"
#include "backoffice/look_up_values.h"
#include "backoffice/series_lock.h"
#include "backoffice/session.h"
#include "backoffice/statements.h"

namespace tarvelo {
namespace {

// The first batch's look-up as the first contact sends it, unnamed, with its values bound.
struct FirstLookUpCall {
  explicit FirstLookUpCall(std::string text)
      : statement("q_first_look_up", std::move(text), 5, Sending::kUnprepared) {}
  ArrayStatement statement;
  std::array<std::string, 5> values;
  LookUpShape shape;
};

// That look-up, when it can go: not on a pooler's session, where it would come before the
// locks, nor on one that may be a pooler's, which may give the server to another client once it
// has answered the contact, with the look-up's messages on their way to it; with the statement of
// the tables as db/schema.sql makes them while the catalog is being asked (`asking_catalog`); not
// when a key is refused before sending, which the batch then meets where it shows.
std::unique_ptr<FirstLookUpCall> first_look_up_call(Session& session,
                                                    const BackOffice::FirstLookUp& first,
                                                    bool asking_catalog) {
  const BatchStatements* built = session.catalog().built();
  if ((first.coupons.empty() && first.items.empty()) || (!asking_catalog && !built) ||
      session.known_pooled() || session.connection().told_of_no_server_process()) {
    return nullptr;
  }
  auto call = std::make_unique<FirstLookUpCall>(
      asking_catalog ? look_up_text(schema_look_up_types()) : std::string(built->look_up().text));
  try {
    call->values = look_up_values(session, first.coupons, first.items, call->shape);
  } catch (const DatabaseError&) {
    return nullptr;
  }
  return call;
}

// What the first contact's answer says: the lock try's answer ("t" when it took them all, empty
// on a pooler's session, which takes none), and the first look-up, kept where it holds.
struct ContactAnswer {
  std::string tried;
  std::optional<LookUpId> look_up;
};

// The contact's `calls`, and `look_up` behind them when given, sent as the session's first
// statements; their answer, the catalog's answers taken when `asking_catalog`. Whatever was on
// its way before goes.
ContactAnswer send_contact(Session& session, std::span<const Connection::Call> calls,
                           FirstLookUpCall* look_up, bool asking_catalog) {
  LedgerBook& book = session.book();
  book.read_all();
  book.clear();
  book.send_contact(calls);
  ContactAnswer answer;
  if (look_up) {
    const std::array call{Connection::Call{look_up->statement.statement, look_up->values}};
    answer.look_up = book.send_look_up(call, std::move(look_up->shape));
  }
  std::vector<Result> results = book.take_contact();
  answer.tried = results[1].text(0, 0);
  if (asking_catalog) session.catalog().take(results, 2);
  const bool holds =
      look_up && (!asking_catalog || session.catalog().gives_look_up(look_up->statement.text));
  if (answer.look_up && (answer.tried != "t" || !holds)) {
    book.forget(answer.look_up->number);
    answer.look_up.reset();
  }
  return answer;
}

}  // namespace

BackOffice::BackOffice(ConnectionSettings settings)
    : session_(std::make_unique<Session>(std::move(settings))),
      rows_(*session_),
      batches_(*session_),
      ledger_(*session_),
      catalog_(*session_),
      locks_(*session_),
      reads_(*session_) {}

BackOffice::~BackOffice() = default;

bool BackOffice::conecta(const std::string& server, const std::string& password) {
  log_in(server, password);
  session_->send_settings();
  return connected();
}

bool BackOffice::log_in(const std::string& server, const std::string& password) {
  session_->set_server(server);
  session_->set_password(password);
  session_->open();
  return connected();
}

bool BackOffice::connected() const { return session_->is_open(); }

DatabasePlace BackOffice::where() const { return session_->where(); }

void BackOffice::end_session() noexcept { session_->close(); }

BackOffice::FirstContact BackOffice::first_contact(const std::set<std::string>& series,
                                                   std::optional<FirstLookUp> first) {
  Session& session = *session_;
  session.open();
  const auto values = run_lock_values(series);
  std::array own_values{values[0], values[1], values[2], session.backend_pid()};
  // One implicit transaction: when the first fails, the try is not made. What the batches need
  // of the catalog comes in the same round trip, unless the file has no record to need it.
  std::vector<Connection::Call> calls{Connection::Call{kUltCupomServ, {}},
                                      Connection::Call{kTryRunLocks, own_values}};
  const bool asking_catalog = !series.empty() && !session.catalog().knows();
  if (asking_catalog) {
    for (const Connection::Call& call : session.catalog().calls()) calls.push_back(call);
  }
  // As a transaction of its own behind the contact.
  const std::unique_ptr<FirstLookUpCall> look_up =
      first ? first_look_up_call(session, *first, asking_catalog) : nullptr;
  FirstContact contact;
  try {
    const ContactAnswer answer = send_contact(session, calls, look_up.get(), asking_catalog);
    // A pooler's session took nothing: the look-up came before any lock, and the locks go to
    // a session of their own.
    if (answer.tried.empty()) return {.locks_held = session.try_pooled_locks(values)};
    contact = {.locks_held = answer.tried == "t", .look_up = answer.look_up};
  } catch (...) {
    try {
      session.book().read_all();
    } catch (...) {
      // the session went, and what was on its way with it
    }
    session.book().clear();
    locks_.release_run_locks();
    throw;
  }
  if (!contact.locks_held) locks_.release_run_locks();
  return contact;
}

}  // namespace tarvelo
