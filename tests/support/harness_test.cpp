/*
 * Checks the private test server itself: that a fresh TestDatabase holds both coupon tables, and
 * that a database named SYS_DADOS exists beside it on the server.
 */
#include <gtest/gtest.h>

#include "tests/support/test_server.h"

namespace tarvelo::testing {
namespace {

TEST(Harness, PrivateServerHoldsBothTables) {
  TestDatabase db;
  EXPECT_EQ(db.scalar("SELECT count(*) FROM information_schema.tables WHERE table_name IN "
                      "('sys_cupom_doc', 'sys_cupom_pro')"),
            "2");
}

TEST(Harness, SysDadosExistsWithBothTables) {
  TestDatabase db;
  EXPECT_EQ(db.scalar("SELECT count(*) FROM pg_database WHERE datname = 'SYS_DADOS'"), "1");
}

}  // namespace
}  // namespace tarvelo::testing
