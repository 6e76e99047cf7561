// What a wait for the server calls while it goes on (ConnectionSettings::while_waiting), which
// the window uses to take its messages: during the log-in and during a statement.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/backoffice/fake_server.h"
#include "tests/backoffice/helpers.h"
#include "tests/support/table_lock.h"

namespace tarvelo::testing {
namespace {

using std::chrono::milliseconds;

const std::string kTimedOut = "Socket error on read. WSAGetLastError return 10060($274C)";

// What the window's call would throw when it ends the program's wait.
struct Abandoned {};

ConnectionSettings settings_for(const FakeServer& server, milliseconds timeout) {
  ConnectionSettings settings;
  settings.port = server.port();
  settings.answer_timeout = timeout;
  return settings;
}

// Only the call itself can end this wait, long before the answer time-out: so it is called while
// the log-in waits, and what it throws ends the wait and the session.
TEST(WhileWaiting, IsCalledWhileTheLogInWaitsAndWhatItThrowsEndsIt) {
  for (const auto script : {FakeServer::Script::kSilent, FakeServer::Script::kSilentAfterLogIn}) {
    FakeServer server(script);
    ConnectionSettings settings = settings_for(server, milliseconds(600000));
    int calls = 0;
    settings.while_waiting.call = [&] {
      if (++calls == 3) throw Abandoned{};
    };
    BackOffice back_office(settings);
    EXPECT_THROW(back_office.conecta("127.0.0.1", "x"), Abandoned) << static_cast<int>(script);
    EXPECT_EQ(calls, 3) << static_cast<int>(script);
    EXPECT_FALSE(back_office.connected()) << static_cast<int>(script);
  }
}

// The answer time-out stands as it did without the call.
TEST(WhileWaiting, ServerThatNeverAnswersStillTimesOut) {
  FakeServer silent(FakeServer::Script::kSilent);
  ConnectionSettings settings = settings_for(silent, milliseconds(300));
  int calls = 0;
  settings.while_waiting.call = [&] { ++calls; };
  BackOffice back_office(settings);
  EXPECT_EQ(failure_of([&] { back_office.conecta("127.0.0.1", "x"); }), kTimedOut);
  EXPECT_GT(calls, 0);
  EXPECT_FALSE(back_office.connected());
}

// An insert waits for another session's lock, which only the call lets go: the statement ends
// because the call went on while it waited, and stores its row.
TEST(WhileWaiting, IsCalledWhileAStatementWaits) {
  TestDatabase db;
  TableLock lock(db);
  ConnectionSettings settings = db.settings();
  bool waited_for_the_lock = false;
  settings.while_waiting.call = [&] {
    if (!waited_for_the_lock && a_session_waits_for_a_lock(db)) {
      waited_for_the_lock = true;
      lock.release();
    }
  };
  BackOffice back_office(settings);
  ASSERT_TRUE(back_office.conecta(db.server().host, db.server().password));
  EXPECT_EQ(failure_of([&] { back_office.rows().insere_cupom_doc(make_cupom("1"), "1", "1"); }),
            "(none)");
  EXPECT_TRUE(waited_for_the_lock);
  EXPECT_EQ(db.scalar("SELECT count(*) FROM sys_cupom_doc"), "1");
}

}  // namespace
}  // namespace tarvelo::testing
