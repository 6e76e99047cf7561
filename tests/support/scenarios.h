// Random scenarios of the run's tests: generated files shuffled about as printers and operators
// leave them, and tables as a back office might hold them before the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_server.h"

namespace tarvelo::testing {

std::vector<std::string> split_lines(const std::string& bytes);

// The generated file with its coupons and items shuffled about: interleaved for even seeds;
// repeated, dropped or moved after their items; series with blanks at the end (one key in a
// char column, another in a varchar); coupon numbers of items with a blank in place of a
// leading zero.
std::string scrambled(std::uint32_t seed, std::int64_t lines);

// The coupon line halfway between line `after` and the last coupon line made a new coupon with
// a date that no date column takes.
std::string with_refused_date(std::string bytes, std::int64_t after);

// Tables as a back office might hold them before the run: the scenario's schema, the first
// `earlier_lines` lines of the file brought in by an earlier run, doubled coupons and keys that
// differ from the file's only in form.
void prepare(const TestDatabase& db, bool other_schema, const std::string& bytes,
             std::int64_t earlier_lines);

// The first n lines of bytes, each with its LF (all of it when it has fewer lines).
std::string first_lines(std::string_view bytes, std::int64_t n);

// The product code of the last item line in a run's log ("" when there was none), as
// the closing "cod. produto: " message must show it.
std::string last_product_code(const std::vector<std::string>& log);

}  // namespace tarvelo::testing
