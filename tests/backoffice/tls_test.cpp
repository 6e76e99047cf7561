// TLS as the operator chooses it: the settings' sslmode and sslrootcert, else libpq's own rules
// (PGSSLMODE, PGSSLROOTCERT, the default prefer).
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/backoffice/fake_server.h"
#include "tests/backoffice/helpers.h"
#include "tests/backoffice/tls_server.h"

namespace tarvelo::testing {
namespace {

// One variable set for a case's log-in; no value means that it is absent from the environment.
struct Environment {
  std::string name;
  std::optional<std::string> value;
};

// Whether the session of the code under test talks TLS; it has just run consulta_ult_cupom_serv.
std::string session_tls(const TestDatabase& db) {
  // Asked over the test's own connection about the other session's pid; the server writes the
  // boolean as "t" or "f".
  return db.scalar("SELECT ssl FROM pg_stat_ssl WHERE pid = " + session_of(db));
}

TEST(Tls, SettingsChooseItElseLibpqsOwnRulesStand) {
  const TlsServer server(TlsServer::Clients::kWithOrWithoutTls);
  const std::string authority = server.authority().string();
  const std::string other_authority = server.other_authority().string();
  TestDatabase db(server.address());
  const std::string not_named =
      "server certificate for \"localhost\" (and 1 other name) does not match host name "
      "\"127.0.0.1\"";
  const std::string not_signed = "SSL error: certificate verify failed";
  const struct {
    std::string name;
    std::string sslmode;
    std::string sslrootcert;
    std::vector<Environment> environment;
    std::string server;
    std::string failure;
    std::string tls;  // of the session, when it opened
  } cases[] = {
      {"require", "require", "", {}, "127.0.0.1", "(none)", "t"},
      {"verify-full", "verify-full", authority, {}, "localhost", "(none)", "t"},
      {"verify-full, a name the certificate lacks",
       "verify-full",
       authority,
       {},
       "127.0.0.1",
       not_named,
       ""},
      {"verify-ca, the address will do", "verify-ca", authority, {}, "127.0.0.1", "(none)", "t"},
      {"verify-full, another authority",
       "verify-full",
       other_authority,
       {},
       "localhost",
       not_signed,
       ""},
      {"verify-ca, another authority",
       "verify-ca",
       other_authority,
       {},
       "127.0.0.1",
       not_signed,
       ""},
      {"disable", "disable", "", {}, "127.0.0.1", "(none)", "f"},
      {"absent: prefer", "", "", {{"PGSSLMODE", std::nullopt}}, "127.0.0.1", "(none)", "t"},
      {"absent: PGSSLMODE", "", "", {{"PGSSLMODE", "disable"}}, "127.0.0.1", "(none)", "f"},
      {"absent: PGSSLMODE and PGSSLROOTCERT",
       "",
       "",
       {{"PGSSLMODE", "verify-full"}, {"PGSSLROOTCERT", authority}},
       "localhost",
       "(none)",
       "t"},
      {"a mode libpq does not know",
       "strict",
       "",
       {},
       "127.0.0.1",
       "invalid sslmode value: \"strict\"",
       ""},
      {"the setting wins over PGSSLMODE",
       "require",
       "",
       {{"PGSSLMODE", "disable"}},
       "127.0.0.1",
       "(none)",
       "t"},
  };
  for (const auto& c : cases) {
    ConnectionSettings settings = db.settings();
    settings.sslmode = c.sslmode;
    settings.sslrootcert = c.sslrootcert;
    BackOffice back_office(settings);
    {
      // Only around the log-in: the test's own connections read them too.
      std::vector<std::unique_ptr<ScopedEnvironment>> environment;
      for (const auto& e : c.environment) {
        environment.push_back(std::make_unique<ScopedEnvironment>(e.name, e.value));
      }
      EXPECT_EQ(failure_of([&] { back_office.conecta(c.server, server.address().password); }),
                c.failure)
          << c.name;
    }
    if (c.tls.empty()) continue;
    back_office.rows().consulta_ult_cupom_serv();
    EXPECT_EQ(session_tls(db), c.tls) << c.name;
  }
}

// As a back office reached over the internet should be: nothing in clear text gets in.
TEST(Tls, ServerThatTakesTlsOnly) {
  const TlsServer server(TlsServer::Clients::kTlsOnly);
  TestDatabase db(server.address());
  const std::string authority = server.authority().string();
  const struct {
    std::string name;
    std::string sslmode;
    std::string sslrootcert;
    std::string server;
    std::string failure;
  } cases[] = {
      {"require", "require", "", "127.0.0.1", "(none)"},
      {"verify-full", "verify-full", authority, "localhost", "(none)"},
      {"verify-full, another authority", "verify-full", server.other_authority().string(),
       "localhost", "SSL error: certificate verify failed"},
      {"absent: prefer", "", "", "127.0.0.1", "(none)"},
      {"allow: clear text first, then TLS", "allow", "", "127.0.0.1", "(none)"},
      {"disable", "disable", "", "127.0.0.1",
       "no pg_hba.conf entry for host \"127.0.0.1\", user \"postgres\", database \"" + db.name() +
           "\", no encryption"},
  };
  const ScopedEnvironment pgsslmode("PGSSLMODE", std::nullopt);
  for (const auto& c : cases) {
    ConnectionSettings settings = db.settings();
    settings.sslmode = c.sslmode;
    settings.sslrootcert = c.sslrootcert;
    BackOffice back_office(settings);
    const std::string failure =
        failure_of([&] { back_office.conecta(c.server, server.address().password); });
    EXPECT_EQ(failure, c.failure) << c.name;
    if (failure != "(none)") continue;
    back_office.rows().consulta_ult_cupom_serv();
    EXPECT_EQ(session_tls(db), "t") << c.name;
  }
}

TEST(Tls, ServerWithoutTlsGetsNoPasswordWhenTlsIsRequired) {
  const std::string refused = "server does not support SSL, but SSL was required";
  // The fake says nothing after the log-in, so a session it let in fails setting itself up.
  const std::string let_in = "Socket error on read. WSAGetLastError return 10060($274C)";
  const struct {
    std::string sslmode;
    std::optional<std::string> pgsslmode;
    std::string failure;
    std::string password_sent;
  } cases[] = {
      // What the setting is for: by default libpq gives up on TLS and answers in clear.
      {"", std::nullopt, let_in, "secret"},
      {"verify-full", std::nullopt, refused, ""},
      {"require", std::nullopt, refused, ""},
      {"", "verify-full", refused, ""},
  };
  for (const auto& c : cases) {
    FakeServer fake(FakeServer::Script::kClearTextLogIn);
    ConnectionSettings settings;
    settings.port = fake.port();
    settings.answer_timeout = std::chrono::milliseconds(300);
    settings.sslmode = c.sslmode;
    BackOffice back_office(settings);
    const ScopedEnvironment pgsslmode("PGSSLMODE", c.pgsslmode);
    EXPECT_EQ(failure_of([&] { back_office.conecta("127.0.0.1", "secret"); }), c.failure)
        << c.sslmode << " " << c.pgsslmode.value_or("");
    EXPECT_EQ(fake.password(), c.password_sent) << c.sslmode << " " << c.pgsslmode.value_or("");
  }
}

}  // namespace
}  // namespace tarvelo::testing
