// The type each failure comes as, so that a caller can act on its kind: a value or a statement
// refused (with its SQLSTATE), a link lost, or neither; the messages stay those the operator
// knows.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/backoffice/fake_server.h"
#include "tests/backoffice/helpers.h"
#include "tests/support/table_lock.h"

namespace tarvelo::testing {
namespace {

using std::chrono::milliseconds;

// How a failure came.
struct Caught {
  std::string type;      // the most derived of the back office's types; "(none)" when it succeeded
  std::string sqlstate;  // of a StatementRefused
  // Tells a refusal of a value from one of the statement as a whole, such as a time-out.
  bool value_refused = false;
  std::string message;
  // Compares all four members, so an expected value has to state the type, the SQLSTATE, the flag
  // and the exact message.
  bool operator==(const Caught&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Caught; without it a failed comparison would print raw bytes.
void PrintTo(const Caught& caught, std::ostream* out) {
  *out << caught.type << " " << caught.sqlstate << (caught.value_refused ? " value " : " ") << '"'
       << caught.message << '"';
}

// The handlers run from the most derived type to the most general. With DatabaseError first,
// refusals and lost links would be reported as plain database errors. What does not derive from
// std::exception passes through.
Caught caught(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const StatementRefused& error) {
    return {"StatementRefused", std::string(error.sqlstate()), error.value_refused(), error.what()};
  } catch (const LinkLost& error) {
    return {"LinkLost", "", false, error.what()};
  } catch (const DatabaseError& error) {
    return {"DatabaseError", "", false, error.what()};
  } catch (const std::exception& error) {
    return {"std::exception", "", false, error.what()};
  }
  return {"(none)", "", false, ""};
}

Caught refused(std::string sqlstate, std::string message) {
  // SQLSTATE class 22 is that of data exceptions: 22P02 and 22008 give true, 57014 gives false. It
  // is worked out before the move below empties sqlstate.
  const bool value = sqlstate.starts_with("22");
  return {"StatementRefused", std::move(sqlstate), value, std::move(message)};
}

// Starts from a coupon numbered 300 and replaces one field, so that field alone can be the reason
// for a refusal. Passing &Cupom::cupom replaces the number itself.
Cupom cupom_with(std::string Cupom::*field, std::string value) {
  Cupom cupom = make_cupom("300");
  cupom.*field = std::move(value);
  return cupom;
}

// Refused before anything is sent or by the server: the session goes on.
TEST(FailureTypes, RefusalsComeAsStatementRefusedWithTheirSqlstate) {
  const Cupom bad_day = cupom_with(&Cupom::data, "20240230");
  const Cupom bad_month = cupom_with(&Cupom::data, "20241345");
  const Cupom bad_number = cupom_with(&Cupom::cupom, "12x");
  const Cupom too_large = cupom_with(&Cupom::cupom, "99999999999");
  const Cupom too_long = cupom_with(&Cupom::serie, std::string(21, 'S'));
  const Cupom nul_byte = cupom_with(&Cupom::serie, std::string("A\0B", 3));
  const std::vector<CouponKey> nul_key = {{"1", std::string_view("A\0B", 3)}};
  const std::vector<CouponKey> bad_key = {{"1", "A"}, {"12x", "A"}};
  const auto batch_of = [](const Cupom& cupom) { return std::vector<const Cupom*>{&cupom}; };
  const std::string out_of_range = "date/time field value out of range: \"20240230\"";
  const std::string not_a_number = "\"12x\" is not a valid number for dcf_numero_cupom";

  const struct {
    std::string name;
    std::function<void(BackOffice&)> operation;
    Caught expected;
  } cases[] = {
      {"coupon number no number, one statement",
       [](BackOffice& back_office) { back_office.rows().consulta_doc("12x", "A"); },
       refused("22P02", not_a_number)},
      {"coupon number no number, batch look-up",
       [&](BackOffice& back_office) { back_office.batches().look_up_batch(bad_key, {}); },
       refused("22P02", not_a_number)},
      {"coupon number no number, batch insert",
       [&](BackOffice& back_office) {
         back_office.batches().insert_batch(batch_of(bad_number), "1", "1", {});
       },
       refused("22P02", not_a_number)},
      {"fraction for a whole-number column",
       [](BackOffice& back_office) {
         back_office.rows().insere_cupom_doc(make_cupom("301"), "7.5", "1");
       },
       refused("22P02", "\"7.5\" is not a whole number for dcf_empresa")},
      {"NUL byte in a text",
       [&](BackOffice& back_office) { back_office.rows().insere_cupom_doc(nul_byte, "1", "1"); },
       refused("22021", "\"A\\x00B\" is not a valid text for dcf_serie_ecf: it holds a NUL byte")},
      {"NUL byte in a batch key",
       [&](BackOffice& back_office) { back_office.batches().look_up_batch(nul_key, {}); },
       refused("22021", "a value holds a NUL byte")},
      {"day out of range, one statement",
       [&](BackOffice& back_office) { back_office.rows().insere_cupom_doc(bad_day, "1", "1"); },
       refused("22008", out_of_range)},
      {"day out of range, batch insert",
       [&](BackOffice& back_office) {
         back_office.batches().insert_batch(batch_of(bad_day), "1", "1", {});
       },
       refused("22008", out_of_range)},
      {"day out of range, batch check",
       [&](BackOffice& back_office) {
         back_office.batches().check_batch(batch_of(bad_day), "1", "1", {});
       },
       refused("22008", out_of_range)},
      {"month out of range, with the server's hint",
       [&](BackOffice& back_office) { back_office.rows().insere_cupom_doc(bad_month, "1", "1"); },
       refused("22008",
               "date/time field value out of range: \"20241345\". Perhaps you need a "
               "different \"datestyle\" setting.")},
      {"number out of range",
       [&](BackOffice& back_office) { back_office.rows().insere_cupom_doc(too_large, "1", "1"); },
       refused("22003", "value \"99999999999\" is out of range for type integer")},
      {"text too long",
       [&](BackOffice& back_office) {
         back_office.batches().insert_batch(batch_of(too_long), "1", "1", {});
       },
       refused("22001", "value too long for type character varying(20)")},
      {"taken",
       [](BackOffice& back_office) { back_office.rows().consulta_doc("12", "A"); },
       {"(none)", "", false, ""}},
  };
  TestDatabase db;
  BackOffice back_office(db.settings());
  ASSERT_TRUE(back_office.conecta(db.server().host, db.server().password));
  for (const auto& c : cases) {
    EXPECT_EQ(caught([&] { c.operation(back_office); }), c.expected) << c.name;
    EXPECT_TRUE(back_office.connected()) << c.name;
  }
  EXPECT_EQ(db.scalar("SELECT count(*) FROM sys_cupom_doc"), "0");
}

// A statement the server gives up on, not for a value of it: the session goes on.
TEST(FailureTypes, StatementTimeOutIsARefusalOfNoValue) {
  TestDatabase db;
  ConnectionSettings settings = db.settings();
  settings.statement_timeout = milliseconds(100);
  BackOffice back_office(settings);
  ASSERT_TRUE(back_office.conecta(db.server().host, db.server().password));
  TableLock lock(db);
  EXPECT_EQ(caught([&] { back_office.rows().insere_cupom_doc(make_cupom("1"), "1", "1"); }),
            refused("57014", "canceling statement due to statement timeout"));
  lock.release();
  EXPECT_TRUE(back_office.connected());
  EXPECT_EQ(caught([&] { back_office.rows().insere_cupom_doc(make_cupom("1"), "1", "1"); }).type,
            "(none)");
}

// The link gone, or an answer not in time: the session is closed; a log-in refused or a server
// not reached is neither refusal nor lost link.
TEST(FailureTypes, LostLinksComeAsLinkLostAndLogInFailuresAsDatabaseError) {
  TestDatabase db;
  const std::string reset = "Socket error on read. WSAGetLastError return 10054($2746)";
  const std::string timed_out = "Socket error on read. WSAGetLastError return 10060($274C)";
  const struct {
    std::string name;
    std::function<Caught()> run;
    Caught expected;
  } cases[] = {
      {"session ended by the server",
       [&] {
         BackOffice back_office(db.settings());
         back_office.conecta(db.server().host, db.server().password);
         back_office.rows().consulta_ult_cupom_serv();
         db.scalar("SELECT pg_terminate_backend(" + session_of(db) + ")");
         Caught what = caught([&] { back_office.rows().consulta_doc("1", "A"); });
         if (back_office.connected()) what.type += " (session open)";
         return what;
       },
       {"LinkLost", "", false, reset}},
      {"no answer to the session's settings",
       [] {
         FakeServer server(FakeServer::Script::kSilentAfterLogIn);
         ConnectionSettings settings;
         settings.port = server.port();
         settings.answer_timeout = milliseconds(300);
         BackOffice back_office(settings);
         return caught([&] { back_office.conecta("127.0.0.1", "x"); });
       },
       {"LinkLost", "", false, timed_out}},
      {"password refused",
       [&] {
         BackOffice back_office(db.settings());
         return caught([&] { back_office.conecta(db.server().host, "not-the-password"); });
       },
       {"DatabaseError", "", false, "password authentication failed for user \"postgres\""}},
      {"no server",
       [&] {
         ConnectionSettings settings = db.settings();
         settings.port = unused_port();
         BackOffice back_office(settings);
         return caught([&] { back_office.conecta("127.0.0.1", db.server().password); });
       },
       {"DatabaseError", "", false,
        "Socket error on connect. WSAGetLastError return 10061($274D)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.run(), c.expected) << c.name;
}

}  // namespace
}  // namespace tarvelo::testing
