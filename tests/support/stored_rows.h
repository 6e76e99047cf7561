// What both back-office tables hold, to compare two databases or one before and after: the rows
// without the keys the database assigns, sorted, each item naming its coupon by the coupon's
// number and series.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "tests/support/test_server.h"

namespace tarvelo::testing {

struct StoredRows {
  std::vector<Row> coupons;
  std::vector<Row> items;
  bool operator==(const StoredRows&) const = default;
};

StoredRows stored_rows(const TestDatabase& db);

// Both tables whole, one row to a line, so that a comparison that fails shows both sides
// (GoogleTest finds it by its name; a Qt test calls it).
void PrintTo(const StoredRows& rows, std::ostream* out);

// Rows whose coupon (number, series) or item (coupon key, item number) is held more than once.
std::int64_t doubled_rows(const TestDatabase& db);

// The rows of part that whole lacks (as multisets): none when whole holds all of part, which
// EXPECT_EQ(rows_not_in(part, whole), StoredRows{}) says, showing those missing when not.
StoredRows rows_not_in(const StoredRows& part, const StoredRows& whole);

}  // namespace tarvelo::testing
