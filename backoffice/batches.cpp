#include "backoffice/batches.h"

#include <array>
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include "backoffice/batch_statements.h"
#include "backoffice/database_error.h"
#include "backoffice/insert_values.h"
#include "backoffice/look_up_values.h"
#include "backoffice/session.h"
#include "backoffice/statements.h"

namespace tarvelo {

BatchFound Batches::look_up_batch(std::span<const CouponKey> coupons,
                                  std::span<const ItemKey> items) {
  return session_.book().take(send_look_up(coupons, items));
}

void Batches::check_item_number(std::string_view num_item) {
  session_.open();
  session_.bound(kNumeroItem[1], num_item);
}

long Batches::insert_batch(std::span<const Cupom* const> coupons, const std::string& company_code,
                           const std::string& user_code, std::span<const ItemCupom* const> items,
                           std::span<const std::string_view> open_keys) {
  return session_.book().take(
      send_insert(prepare_insert(coupons, company_code, user_code, items, open_keys)));
}

void Batches::check_batch(std::span<const Cupom* const> coupons, const std::string& company_code,
                          const std::string& user_code, std::span<const ItemCupom* const> items) {
  const BatchCalls check =
      batch_calls(session_, BatchUse::kCheck, coupons, company_code, user_code, items, {});
  if (!check.calls.empty()) session_.run_all(check.calls);
}

LookUpId Batches::send_look_up(std::span<const CouponKey> coupons, std::span<const ItemKey> items) {
  LookUpShape shape;
  std::array<std::string, 5> values;
  const Statement* statement = nullptr;
  try {
    statement = &session_.batch_statements().look_up();
    values = look_up_values(session_, coupons, items, shape);
  } catch (const LinkLost&) {
    throw;
  } catch (const DatabaseError&) {
    return session_.book().refused_look_up(std::current_exception());
  }
  const std::array calls{Connection::Call{*statement, values}};
  return session_.book().send_look_up(calls, std::move(shape));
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
                                                const std::string& company_code,
                                                const std::string& user_code,
                                                std::span<const ItemCupom* const> items,
                                                std::span<const std::string_view> open_keys) {
  PreparedInsert insert;
  insert.parts_ = std::make_unique<PreparedInsert::Parts>();
  insert.parts_->batch =
      batch_calls(session_, BatchUse::kInsert, coupons, company_code, user_code, items, open_keys);
  insert.parts_->items = static_cast<long>(items.size());
  return insert;
}

InsertId Batches::send_insert(PreparedInsert insert, std::optional<InsertId> after) {
  if (!insert.parts_) throw std::logic_error("no insert prepared");
  const PreparedInsert::Parts& parts = *insert.parts_;
  session_.open();
  std::vector<Connection::Call> guard;
  if (!parts.batch.calls.empty()) guard = session_.write_guard();
  return session_.book().send_insert(parts.batch.calls, std::move(guard), parts.items, after);
}

bool Batches::chains_inserts() const { return session_.kind() == Connection::Session::kOwn; }

}  // namespace tarvelo
