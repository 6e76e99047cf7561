// conecta, and how a connection that cannot be made fails.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/backoffice/fake_server.h"
#include "tests/backoffice/helpers.h"

namespace tarvelo::testing {
namespace {

using std::chrono::milliseconds;

// Serves both as a password the server refuses and as a text that must not turn up in the message.
const std::string kWrongPassword = "not-the-password";

TEST(Conecta, ClosedUntilFirstCalled) {
  TestDatabase db;
  BackOffice back_office(db.settings());
  EXPECT_FALSE(back_office.connected());
}

TEST(Conecta, ReachesTheServerByEveryFormOfItsName) {
  TestDatabase db;
  for (const std::string server : {"", "127.0.0.1", "localhost"}) {
    BackOffice back_office(db.settings());
    EXPECT_EQ(failure_of([&] { EXPECT_TRUE(back_office.conecta(server, db.server().password)); }),
              "(none)")
        << '"' << server << '"';
    EXPECT_TRUE(back_office.connected()) << '"' << server << '"';
  }
}

TEST(Conecta, SameServerAndPasswordKeepTheConnection) {
  TestDatabase db;
  BackOffice back_office(db.settings());
  ASSERT_TRUE(back_office.conecta(db.server().host, db.server().password));
  back_office.rows().consulta_ult_cupom_serv();
  const std::string session = session_of(db);
  ASSERT_FALSE(session.empty());
  EXPECT_TRUE(back_office.conecta(db.server().host, db.server().password));
  back_office.rows().consulta_ult_cupom_serv();
  EXPECT_EQ(session_of(db), session);
}

TEST(Conecta, AnotherServerOpensANewConnection) {
  TestDatabase db;
  BackOffice back_office(db.settings());
  ASSERT_TRUE(back_office.conecta("127.0.0.1", db.server().password));
  back_office.rows().consulta_ult_cupom_serv();
  const std::string first = session_of(db);
  ASSERT_TRUE(back_office.conecta("localhost", db.server().password));
  back_office.rows().consulta_ult_cupom_serv();
  EXPECT_NE(session_of(db), first);
}

TEST(Conecta, WrongPasswordAfterSuccessClosesAndStaysInForce) {
  TestDatabase db;
  BackOffice back_office(db.settings());
  ASSERT_TRUE(back_office.conecta(db.server().host, db.server().password));
  back_office.rows().consulta_ult_cupom_serv();
  const std::string first = session_of(db);

  const std::string refused = "password authentication failed for user \"postgres\"";
  EXPECT_EQ(failure_of([&] { back_office.conecta(db.server().host, kWrongPassword); }), refused);
  EXPECT_FALSE(back_office.connected());
  EXPECT_EQ(failure_of([&] { back_office.rows().consulta_doc("1", "A"); }), refused);
  EXPECT_FALSE(back_office.connected());

  ASSERT_TRUE(back_office.conecta(db.server().host, db.server().password));
  back_office.rows().consulta_ult_cupom_serv();
  EXPECT_NE(session_of(db), first);
}

TEST(Conecta, RefusedLogInGivesTheServersOwnMessage) {
  TestDatabase db;
  const struct {
    std::string database;
    std::string user;
    std::string password;
    std::string message;
  } cases[] = {
      {db.name(), "postgres", kWrongPassword,
       "password authentication failed for user \"postgres\""},
      {db.name(), "nobody", db.server().password,
       "password authentication failed for user \"nobody\""},
      {"no_such_db", "postgres", db.server().password, "database \"no_such_db\" does not exist"},
  };
  for (const auto& c : cases) {
    ConnectionSettings settings = db.settings();
    settings.database = c.database;
    settings.user = c.user;
    BackOffice back_office(settings);
    const std::string message =
        failure_of([&] { back_office.conecta(db.server().host, c.password); });
    EXPECT_EQ(message, c.message) << c.database << " " << c.user;
    EXPECT_EQ(message.find(c.password), std::string::npos) << c.database << " " << c.user;
    EXPECT_FALSE(back_office.connected()) << c.database << " " << c.user;
  }
}

TEST(Conecta, NoTcpConnectionGivesTheSocketMessage) {
  TestDatabase db;
  const struct {
    std::string server;
    int port;
    std::string message;
  } cases[] = {
      {"127.0.0.1", unused_port(), "Socket error on connect. WSAGetLastError return 10061($274D)"},
      {"no-such-host.invalid", db.server().port,
       "Socket error on connect. WSAGetLastError return 11001($2AF9)"},
  };
  for (const auto& c : cases) {
    ConnectionSettings settings = db.settings();
    settings.port = c.port;
    BackOffice back_office(settings);
    EXPECT_EQ(failure_of([&] { back_office.conecta(c.server, db.server().password); }), c.message)
        << c.server << ":" << c.port;
    EXPECT_FALSE(back_office.connected()) << c.server;
    // The settings stay in force: the next statement tries the same and fails the same.
    EXPECT_EQ(failure_of([&] { back_office.rows().consulta_ult_cupom_serv(); }), c.message)
        << c.server;
  }
}

// An empty password leaves libpq to find one: PGPASSWORD, else the password file, whose lines
// are matched against the server as given (localhost for an empty one).
TEST(Conecta, EmptyPasswordFallsBackToThoseOfLibpq) {
  TestDatabase db;
  TempDir dir;
  const std::string port = std::to_string(db.server().port);
  const std::string right = db.server().password;
  const std::string refused = "fe_sendauth: no password supplied";
  const struct {
    std::string name;
    std::optional<std::string> pgpassword;
    std::string password_file;
    std::string server;
    std::string failure;
  } cases[] = {
      {"PGPASSWORD", right, "", "127.0.0.1", "(none)"},
      {"file line of the address", std::nullopt, "127.0.0.1:" + port + ":*:postgres:" + right,
       "127.0.0.1", "(none)"},
      {"file line of the name", std::nullopt, "localhost:" + port + ":*:postgres:" + right,
       "localhost", "(none)"},
      {"empty server is localhost", std::nullopt, "localhost:" + port + ":*:postgres:" + right, "",
       "(none)"},
      {"file line of another name", std::nullopt, "127.0.0.1:" + port + ":*:postgres:" + right,
       "localhost", refused},
      {"neither", std::nullopt, "", "127.0.0.1", refused},
  };
  for (const auto& c : cases) {
    const auto file = dir.write("pgpass", c.password_file + "\n");
    std::filesystem::permissions(
        file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const ScopedEnvironment pgpassword("PGPASSWORD", c.pgpassword);
    const ScopedEnvironment pgpassfile("PGPASSFILE", file.string());
    BackOffice back_office(db.settings());
    EXPECT_EQ(failure_of([&] { back_office.conecta(c.server, ""); }), c.failure) << c.name;
  }
}

// Settings that reach a fake server, with the given answer time-out.
ConnectionSettings settings_for(const FakeServer& server, milliseconds timeout) {
  // Only the port and the time-out differ from the defaults; the host is given to conecta.
  ConnectionSettings settings;
  settings.port = server.port();
  settings.answer_timeout = timeout;
  return settings;
}

TEST(Conecta, ServerThatNeverAnswersFailsAfterTheTimeOut) {
  FakeServer silent(FakeServer::Script::kSilent);
  BackOffice back_office(settings_for(silent, milliseconds(300)));
  EXPECT_EQ(failure_of([&] { back_office.conecta("127.0.0.1", "x"); }),
            "Socket error on read. WSAGetLastError return 10060($274C)");
  EXPECT_FALSE(back_office.connected());
}

TEST(Conecta, LogInMethodNoClientKnows) {
  FakeServer server(FakeServer::Script::kUnknownLogIn);
  BackOffice back_office(settings_for(server, milliseconds(3000)));
  EXPECT_EQ(failure_of([&] { back_office.conecta("127.0.0.1", "x"); }), "Unknown auth method");
  EXPECT_FALSE(back_office.connected());
}

// The session's settings are sent as part of the log-in, and bounded like it; the cancel
// request sent before giving up on them goes unanswered too.
TEST(Connecting, ServerSilentAfterLettingTheClientInTimesOut) {
  FakeServer server(FakeServer::Script::kSilentAfterLogIn);
  BackOffice back_office(settings_for(server, milliseconds(300)));
  EXPECT_EQ(failure_of([&] { back_office.conecta("127.0.0.1", "x"); }),
            "Socket error on read. WSAGetLastError return 10060($274C)");
  EXPECT_FALSE(back_office.connected());
}

}  // namespace
}  // namespace tarvelo::testing
