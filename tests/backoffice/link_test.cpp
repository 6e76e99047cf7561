// A server that goes away between two statements, on a cluster of the test's own.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/backoffice/helpers.h"

namespace tarvelo::testing {
namespace {

TEST(BrokenLink, FailsWithTheSocketMessageAndReconnectsWhenTheServerIsBack) {
  const struct {
    std::string how;
    std::function<void(PrivateServer&)> take_down;
    bool back_at_once;
  } cases[] = {
      {"stop", [](PrivateServer& server) { server.stop(); }, false},
      {"kill", [](PrivateServer& server) { server.kill(); }, false},
      {"restart",
       [](PrivateServer& server) {
         server.stop();
         server.start();
       },
       true},
  };
  const std::string lost_on_read = "Socket error on read. WSAGetLastError return 10054($2746)";
  const std::string lost_on_write = "Socket error on write. WSAGetLastError return 10054($2746)";
  for (const auto& c : cases) {
    PrivateServer server;
    TestDatabase db(server.address());
    BackOffice back_office(db.settings());
    ASSERT_TRUE(back_office.conecta(db.server().host, db.server().password)) << c.how;
    // Prepared on this session; the session after the break has to prepare it again.
    EXPECT_EQ(back_office.rows().consulta_doc("1", "ECF-IF 000123"), 0) << c.how;

    c.take_down(server);
    const std::string lost =
        failure_of([&] { back_office.rows().consulta_doc("1", "ECF-IF 000123"); });
    EXPECT_TRUE(lost == lost_on_read || lost == lost_on_write) << c.how << ": " << lost;
    EXPECT_FALSE(back_office.connected()) << c.how;
    if (!c.back_at_once) {
      EXPECT_EQ(failure_of([&] { back_office.rows().consulta_doc("1", "ECF-IF 000123"); }),
                "Socket error on connect. WSAGetLastError return 10061($274D)")
          << c.how;
      server.start();
    }
    EXPECT_EQ(failure_of([&] { back_office.rows().consulta_doc("1", "ECF-IF 000123"); }), "(none)")
        << c.how;
    EXPECT_TRUE(back_office.connected()) << c.how;
  }
}

}  // namespace
}  // namespace tarvelo::testing
