#include "backoffice/batches.h"

#include <array>
#include <stdexcept>
#include <utility>
#include <vector>

#include "backoffice/batch_statements.h"
#include "backoffice/insert_values.h"
#include "backoffice/interrupted.h"
#include "backoffice/look_up_values.h"
#include "backoffice/session.h"
#include "backoffice/statements.h"

namespace tarvelo {

BatchFound Batches::look_up_batch(std::span<const CouponKey> coupons,
                                  std::span<const ItemKey> items) {
  send_look_up(coupons, items);
  return look_up_answer();
}

void Batches::check_item_number(std::string_view num_item) {
  session_.open();
  session_.bound(kNumeroItem[1], num_item);
}

long Batches::insert_batch(std::span<const Cupom* const> coupons, const std::string& empresa,
                           const std::string& usuario, std::span<const ItemCupom* const> items,
                           std::span<const std::string_view> chaves) {
  send_insert(prepare_insert(coupons, empresa, usuario, items, chaves));
  return insert_answer();
}

void Batches::check_batch(std::span<const Cupom* const> coupons, const std::string& empresa,
                          const std::string& usuario, std::span<const ItemCupom* const> items) {
  const BatchCalls check =
      batch_calls(session_, BatchUse::kCheck, coupons, empresa, usuario, items, {});
  if (!check.calls.empty()) session_.run_all(check.calls);
}

void Batches::send_look_up(std::span<const CouponKey> coupons, std::span<const ItemKey> items) {
  const BatchStatements& statements = session_.batch_statements();
  Session::Sent sent{Session::Sent::Kind::kLookUp};
  const auto values = look_up_values(session_, coupons, items, sent.look_up);
  const std::array calls{Connection::Call{statements.look_up(), values}};
  session_.send(calls, std::move(sent));
}

BatchFound Batches::look_up_answer() {
  Session::Sent sent;
  const std::vector<Result> results = session_.receive(Session::Sent::Kind::kLookUp, sent);
  return found_of(results.front(), sent.look_up);
}

struct Batches::PreparedInsert::Parts {
  BatchCalls batch;
  long items = 0;
};

Batches::PreparedInsert::PreparedInsert() = default;
Batches::PreparedInsert::PreparedInsert(PreparedInsert&&) noexcept = default;
Batches::PreparedInsert& Batches::PreparedInsert::operator=(PreparedInsert&&) noexcept = default;
Batches::PreparedInsert::~PreparedInsert() = default;

Batches::PreparedInsert Batches::prepare_insert(std::span<const Cupom* const> coupons,
                                                const std::string& empresa,
                                                const std::string& usuario,
                                                std::span<const ItemCupom* const> items,
                                                std::span<const std::string_view> chaves) {
  PreparedInsert insert;
  insert.parts_ = std::make_unique<PreparedInsert::Parts>();
  insert.parts_->batch =
      batch_calls(session_, BatchUse::kInsert, coupons, empresa, usuario, items, chaves);
  insert.parts_->items = static_cast<long>(items.size());
  return insert;
}

std::uint64_t Batches::send_insert(PreparedInsert insert, bool after_the_one_before) {
  if (!insert.parts_) throw std::logic_error("no insert prepared");
  PreparedInsert::Parts& parts = *insert.parts_;
  Session::Sent sent{Session::Sent::Kind::kInsert};
  sent.items = parts.items;
  sent.number = ++session_.inserts_sent;
  const std::uint64_t number = sent.number;
  if (parts.batch.calls.empty()) {
    session_.send({}, std::move(sent));
    return number;
  }
  session_.open();
  // A pooler's session keeps nothing for the next transaction: its inserts go one at a time,
  // each behind the guard of the run's locks.
  std::vector<Connection::Call> calls = session_.write_guard();
  sent.marked = calls.empty();
  if (!sent.marked && after_the_one_before) {
    throw std::logic_error("an insert sent after the one before needs a session of its own");
  }
  // The numbers in the session are this program's own count of the inserts it sent.
  const std::array<std::string, 1> before{std::to_string(session_.inserts_marked)};
  const std::array<std::string, 1> kept{std::to_string(session_.inserts_marked + 1)};
  if (sent.marked) ++session_.inserts_marked;
  if (after_the_one_before) calls.push_back({kInsertAfterStored, before});
  for (const Connection::Call& call : parts.batch.calls) calls.push_back(call);
  if (sent.marked) calls.push_back({kInsertStored, kept});
  session_.send(calls, std::move(sent));
  return number;
}

long Batches::insert_answer() {
  Session::Sent sent;
  session_.guarded([&] { return session_.receive(Session::Sent::Kind::kInsert, sent); });
  // Stored at all, they are stored as counted.
  return sent.items;
}

bool Batches::chains_inserts() const { return session_.kind() == Connection::Session::kOwn; }

void Batches::drop_answers() { session_.drop_answers(); }

std::set<std::uint64_t> Batches::inserts_stored_on_their_way() noexcept {
  std::set<std::uint64_t> stored;
  try {
    while (session_.has_sent()) {
      Session::Sent sent;
      try {
        session_.receive(session_.oldest_sent(), sent);
        if (sent.kind == Session::Sent::Kind::kInsert) stored.insert(sent.number);
      } catch (const StatementRefused&) {
      } catch (const Interrupted&) {
        // refused, or cancelled: the session stays as long as more is to be read
      }
    }
  } catch (...) {
    // the session went, and with it what was not answered
  }
  session_.forget_sent();
  return stored;
}

}  // namespace tarvelo
