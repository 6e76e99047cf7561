// A batch's coupons and items as the calls of one round trip of the batch inserts (q_insert_*)
// or of the checks of their values (q_check_*), every value bound and held in an array. Used
// inside backoffice/ only.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backoffice/connection.h"
#include "mfd/records.h"

namespace tarvelo {

class Session;

enum class BatchUse { kInsert, kCheck };

// The calls view the values, whose strings stay where they are when the object moves.
struct BatchCalls {
  std::vector<std::vector<std::string>> values;
  std::vector<Connection::Call> calls;
};

// One statement for each run of coupons alike, so that the database gives the keys in the
// coupons' order, then one for the items; none for an empty batch. To insert, each item goes
// under the key `open_keys` gives it (see Batches::insert_batch). Throws what binding a value
// throws. REQUIRES: the session open, its batch statements built.
BatchCalls batch_calls(Session& session, BatchUse use, std::span<const Cupom* const> coupons,
                       const std::string& company_code, const std::string& user_code,
                       std::span<const ItemCupom* const> items,
                       std::span<const std::string_view> open_keys);

}  // namespace tarvelo
