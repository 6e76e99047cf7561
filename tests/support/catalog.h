// What the catalog of a test database says of the back-office tables, as a session reads it.
#pragma once

#include "backoffice/batch_statements.h"
#include "tests/support/test_server.h"

namespace tarvelo::testing {

// The columns' types as q_column_types gives them, for the batch statements.
ColumnTypes column_types(const TestDatabase& db);

}  // namespace tarvelo::testing
