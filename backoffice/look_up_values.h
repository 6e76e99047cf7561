// A batch's look-up as q_look_up takes it, and its answer in the batch's own terms: the keys
// each once, as arrays of bound values, and the shape that maps the answer's rows back onto the
// keys as given. Used inside backoffice/ only.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "backoffice/batch_keys.h"
#include "backoffice/result.h"

namespace tarvelo {

class Session;

// What a sent look-up needs to give its answer in the batch's own terms.
struct LookUpShape {
  std::vector<std::size_t> distinct_of;  // of each coupon key given: its distinct key
  std::vector<std::size_t> first_given;  // of each distinct key: the first coupon key given
  std::vector<std::size_t> number_of;    // of each item key given: its distinct item number
  std::vector<std::size_t> first_item;   // of each distinct item number: the first item key
  std::vector<std::size_t> coupon_of;    // of each item key given: its coupon's distinct key
  std::size_t keys = 0;                  // distinct keys, those only items gave included
};

// The values of q_look_up for these keys, bound by `session`, and in `shape` what its answer
// needs. Throws what binding a key throws. REQUIRES: the session open.
std::array<std::string, 5> look_up_values(Session& session, std::span<const CouponKey> coupons,
                                          std::span<const ItemKey> items, LookUpShape& shape);

// q_look_up's answer `rows` as the keys that `shape` was made for find it, in their order.
// Throws DatabaseError when the rows do not answer those keys.
BatchFound found_of(const Result& rows, const LookUpShape& shape);

}  // namespace tarvelo
