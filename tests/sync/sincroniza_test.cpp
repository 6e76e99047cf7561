#include "sync/sincroniza.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "backoffice/database_error.h"
#include "mfd/decoder.h"
#include "sync/file_error.h"
#include "sync/input_file.h"
#include "tests/support/mfd_lines.h"
#include "tests/support/recording_host.h"
#include "tests/support/test_server.h"

namespace tarvelo::testing {
namespace {

const std::string kConcluded = "info:Sincronização concluída !";
const std::string kCompanyMissing = "info:Empresa deve ser definida !";

// Fields not named here keep the defaults of e14_line, the series among them. The amount has two
// implied decimals: 00000000001990 is stored as 19.90, and the date 20240315 as 2024-03-15.
std::string coupon(const std::string& coo, const std::string& cancelado = "N",
                   const std::string& data = "20240315") {
  return e14_line({.coo = coo, .data = data, .liquido = "00000000001990", .cancelado = cancelado});
}

// An item finds its coupon by number and series. Both builders leave the series at its default, so
// the same coo is enough to pair them.
std::string item(const std::string& coo, const std::string& num, const std::string& codigo = "7891",
                 const std::string& cancelado = "N") {
  return e15_line({.coo = coo, .item = num, .codigo = codigo, .cancelado = cancelado});
}

// The last line gets its CR LF too, so the count of lines is lines.size(), and an empty list gives
// an empty file.
std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The expected text comes from the decoder's own functions, so a comparison shows which record was
// logged and when, not whether texto_log words it rightly. Whatever does not start with E14 is
// decoded as an item.
std::string log_of(const std::string& line) {
  return "log:" + (line.starts_with("E14") ? texto_log(decodifica_cupom(line))
                                           : texto_log(decodifica_item(line)));
}

class SincronizaTest : public ::testing::Test {
 protected:
  SincronizaTest() { back_office.conecta("127.0.0.1", db.server().password); }

  void write(const std::vector<std::string>& lines) { dir.write("MFD.txt", crlf(lines)); }

  // The request of a front end for MFD.txt in dir.
  SyncRequest request(const std::string& company_code, const std::string& user_code = "") const {
    return {
        .company_code = company_code, .user_code = user_code, .input_file = dir.path() / "MFD.txt"};
  }

  SyncOutcome run(RecordingHost& host, const SyncRequest& asked) {
    return sincroniza(host, back_office, asked);
  }

  // A run with company 5 and a blank user box; returns its host.
  RecordingHost run_once(SyncOutcome expected = SyncOutcome::kConcluded) {
    RecordingHost host;
    const SyncRequest asked = request("5");
    // An EXPECT and not an ASSERT, which returns without a value and so does not compile in a
    // function that returns one. After a wrong outcome the caller still gets the host and makes
    // its own checks.
    EXPECT_EQ(run(host, asked), expected);
    return host;
  }

  // The text goes straight after FROM, so a caller may add a WHERE clause to the table's name.
  long rows(const std::string& table) const {
    return std::stol(db.scalar("SELECT count(*) FROM " + table));
  }

  // A back office whose server cannot be reached.
  BackOffice unreachable() const {
    // Only the port differs from the working settings. Building the object does not fail; the
    // first statement or conecta does, which lets a test tell how far a run came.
    ConnectionSettings settings = db.settings();
    settings.port = unused_port();
    return BackOffice(settings);
  }

  TestDatabase db;
  TempDir dir;
  BackOffice back_office{db.settings()};
};

TEST_F(SincronizaTest, LogsEveryRecordStepsPerLineAndCountsTheCoupons) {
  const std::string e01 = RecordLine("E01").put(4, 20, kFabricacao).str();
  const std::string c = coupon("000101");
  const std::string i1 = item("000101", "001", "00000000007891");
  const std::string i2 = item("000101", "002", "07894900011517");
  const std::string e21 = RecordLine("E21").put(4, 20, kFabricacao).put(47, 6, "000101").str();
  write({e01, c, i1, i2, e21});

  const RecordingHost host = run_once();

  const std::vector<std::string> expected = {
      "clear",   "max:5",    "pos:1",   "pending", log_of(c),  "pos:2",
      "pending", log_of(i1), "pos:3",   "pending", log_of(i2), "pos:4",
      "pending", "pos:5",    "pending", "count:1", kConcluded};
  EXPECT_EQ(host.events(), expected);
  const auto doc = db.query(
      "SELECT dcf_numero_cupom, dcf_empresa, dcf_serie_ecf, dcf_usuario, dcf_cod_vendedor, "
      "dcf_ddigitado::text, dcf_valor_entrada, dcf_cancelado FROM sys_cupom_doc");
  ASSERT_EQ(doc.size(), 1u);
  // The number loses its zeros, 000101 becoming 101, and the blank user box gives 1 both as user
  // and as seller. A coupon flagged N leaves dcf_cancelado null, while a cancelled one stores S.
  EXPECT_EQ(doc[0], (Row{"101", "5", std::string(kFabricacao), "1", "1", "2024-03-15", "19.90",
                         std::nullopt}));
  const auto pro = db.query(
      "SELECT pcf_item, pcf_cod_produto FROM sys_cupom_pro p JOIN sys_cupom_doc d "
      "ON p.pcf_numero = d.dcf_numero ORDER BY pcf_item");
  // Product codes lose their leading zeros as well: 07894900011517 is stored as 7894900011517.
  EXPECT_EQ(pro, (std::vector<Row>{{"1", "7891"}, {"2", "7894900011517"}}));
}

TEST_F(SincronizaTest, EmptyFileConcludesWithNothingInserted) {
  write({});
  EXPECT_EQ(run_once().events(),
            (std::vector<std::string>{"clear", "max:0", "count:0", kConcluded}));
}

TEST_F(SincronizaTest, MissingFileFailsBeforeAnyStatementWhateverTheCompany) {
  BackOffice dead = unreachable();  // a statement would fail with a DatabaseError
  for (const std::string company_code : {"5", ""}) {
    RecordingHost host;
    const SyncRequest asked = request(company_code);
    try {
      sincroniza(host, dead, asked);
      ADD_FAILURE() << "no failure for company \"" << company_code << "\"";
    } catch (const FileError& e) {
      EXPECT_EQ(e.what(), cannot_open_message(dir.path() / "MFD.txt", ENOENT)) << company_code;
    }
    EXPECT_EQ(host.events(), std::vector<std::string>{"clear"}) << company_code;
  }
}

TEST_F(SincronizaTest, UnreachableServerFailsTheFirstStatementBeforeTheCompanyCheck) {
  write({coupon("000101")});
  BackOffice dead = unreachable();
  EXPECT_THROW(dead.conecta("127.0.0.1", db.server().password), DatabaseError);
  for (const std::string company_code : {"5", ""}) {
    RecordingHost host;
    const SyncRequest asked = request(company_code);
    EXPECT_THROW(sincroniza(host, dead, asked), DatabaseError) << company_code;
    EXPECT_EQ(host.events(), (std::vector<std::string>{"clear", "max:1"})) << company_code;
  }
}

TEST_F(SincronizaTest, BlankCompanyEndsTheRunAtTheCheck) {
  write({coupon("000101"), item("000101", "001")});
  for (const std::string company_code : {"", "   ", " \t\r "}) {
    RecordingHost host;
    const SyncRequest asked = request(company_code);
    EXPECT_EQ(run(host, asked), SyncOutcome::kCompanyMissing) << '"' << company_code << '"';
    EXPECT_EQ(host.events(), (std::vector<std::string>{"clear", "max:2", kCompanyMissing}))
        << '"' << company_code << '"';
  }
  EXPECT_EQ(rows("sys_cupom_doc"), 0);
}

TEST_F(SincronizaTest, CompanyAndUserGoOnAsTypedAndABlankUserIsOne) {
  struct Case {
    std::string company_code, user_code, coo;
    Row stored;  // dcf_empresa, dcf_usuario, dcf_cod_vendedor
  };
  const std::vector<Case> cases = {
      {" 12 ", "   ", "000001", {"12", "1", "1"}},
      {"3", " 7", "000002", {"3", "7", "7"}},
      {"3", "", "000003", {"3", "1", "1"}},
      {"0004", "\t", "000004", {"4", "1", "1"}},
  };
  for (const Case& c : cases) {
    write({coupon(c.coo)});
    RecordingHost host;
    const SyncRequest asked = request(c.company_code, c.user_code);
    EXPECT_EQ(run(host, asked), SyncOutcome::kConcluded)
        << '"' << c.company_code << "\" \"" << c.user_code << '"';
    const auto stored = db.query(
        "SELECT dcf_empresa, dcf_usuario, dcf_cod_vendedor FROM sys_cupom_doc "
        "WHERE dcf_numero_cupom = " +
        std::to_string(std::stoi(c.coo)));
    EXPECT_EQ(stored, std::vector<Row>{c.stored})
        << '"' << c.company_code << "\" \"" << c.user_code << '"';
  }
}

// The count is of coupons inserted, not of items: 2, then 0. Records are logged whether or not
// they are inserted, so both runs log the same.
TEST_F(SincronizaTest, SecondRunOverTheSameFileInsertsNothing) {
  write({coupon("000101"), coupon("000102"), item("000101", "001"), item("000102", "001"),
         item("000102", "002")});
  const RecordingHost first = run_once();
  EXPECT_EQ(first.only("count:"), std::vector<std::string>{"2"});
  const RecordingHost second = run_once();
  EXPECT_EQ(second.only("count:"), std::vector<std::string>{"0"});
  EXPECT_EQ(second.only("log:"), first.only("log:"));
  EXPECT_EQ(rows("sys_cupom_doc"), 2);
  EXPECT_EQ(rows("sys_cupom_pro"), 3);
}

TEST_F(SincronizaTest, ItemBeforeItsCouponComesInWithTheNextRun) {
  write({item("000101", "001"), coupon("000101")});
  run_once();
  EXPECT_EQ(rows("sys_cupom_pro"), 0);
  run_once();
  EXPECT_EQ(rows("sys_cupom_pro"), 1);
  EXPECT_EQ(rows("sys_cupom_doc"), 1);
}

// The second run starts with the coupon already stored, so it shows that the S in the table keeps
// the items out as well. Three logs are the coupon and its two items.
TEST_F(SincronizaTest, ItemsOfACancelledCouponAreLoggedAndNeverInserted) {
  write({coupon("000101", "S"), item("000101", "001"), item("000101", "002")});
  const RecordingHost first = run_once();
  run_once();
  EXPECT_EQ(first.only("log:").size(), 3u);
  EXPECT_EQ(first.only("count:"), std::vector<std::string>{"1"});
  EXPECT_EQ(db.scalar("SELECT dcf_cancelado FROM sys_cupom_doc"), "S");
  EXPECT_EQ(rows("sys_cupom_pro"), 0);
}

TEST_F(SincronizaTest, OnlyAnItemFlaggedNIsInserted) {
  struct Case {
    std::string flag, num;
    bool inserted;
  };
  // The flag is compared exactly: a lower-case n or a line too short to hold the flag keeps the
  // item out, just as S does.
  const std::vector<Case> cases = {
      {"N", "001", true}, {"S", "002", false}, {"n", "003", false}, {"", "004", false}};
  std::vector<std::string> lines = {coupon("000101")};
  for (const Case& c : cases) {
    std::string line = item("000101", c.num, "7891", c.flag);
    if (c.flag.empty()) line.resize(230);  // the flag's column is missing
    lines.push_back(line);
  }
  write(lines);
  const RecordingHost host = run_once();
  EXPECT_EQ(host.only("log:").size(), 1 + cases.size());
  for (const Case& c : cases) {
    // The number goes into the statement as 001, which the server reads as 1, the form in which
    // pcf_item is stored.
    EXPECT_EQ(rows("sys_cupom_pro WHERE pcf_item = " + c.num), c.inserted ? 1 : 0)
        << '"' << c.flag << '"';
  }
}

TEST_F(SincronizaTest, ItemsOfTwoOpenCouponsOfOneNumberAndSeriesStayOut) {
  // The twin rows are inserted directly, because a run does not store a coupon that is already
  // there. With two matches an item has no single coupon to belong to, and the file's own coupon
  // counts as present, hence count:0.
  db.exec(
      "INSERT INTO sys_cupom_doc (dcf_numero_cupom, dcf_empresa, dcf_serie_ecf) VALUES (101, 5, '" +
      std::string(kFabricacao) + "'), (101, 5, '" + std::string(kFabricacao) + "')");
  write({coupon("000101"), item("000101", "001")});
  const RecordingHost host = run_once();
  EXPECT_EQ(host.only("count:"), std::vector<std::string>{"0"});
  EXPECT_EQ(rows("sys_cupom_doc"), 2);
  EXPECT_EQ(rows("sys_cupom_pro"), 0);
}

// A run sends the same statements whether its front end counts what each record came to or
// not: the transactions the server commits (one a statement, autocommit) are the same.
TEST_F(SincronizaTest, CountingSendsNoStatementOfItsOwn) {
  // Items whose coupon is missing, one cancelled, one open: each asks why it is left out.
  write({coupon("000102", "S"), item("000101", "001"), item("000102", "001"), coupon("000103"),
         item("000103", "001")});
  // Each call makes a database of its own, so both runs start from the same empty tables and their
  // commits can be compared. A null counts is the front end that does not count.
  auto commits_of_a_run = [&](RunCounts* counts) {
    TestDatabase fresh;
    {
      BackOffice session(fresh.settings());
      session.conecta("127.0.0.1", fresh.server().password);
      RecordingHost host;
      SyncRequest asked = request("5");
      asked.batch = 1;
      asked.counts = counts;
      EXPECT_EQ(sincroniza(host, session, asked), SyncOutcome::kConcluded);
    }  // the session ends: its statistics reach the server's
    const std::string commits =
        "SELECT xact_commit FROM pg_stat_database WHERE datname = current_database()";
    // A session's figures come in when it ends; wait for them to settle.
    std::string before;
    std::string now = fresh.scalar(commits);
    for (int i = 0; i < 50 && now != before; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      before = now;
      now = fresh.scalar("SELECT pg_stat_clear_snapshot(), (" + commits + ")");
    }
    return std::stol(fresh.scalar(commits));
  };
  RunCounts counts;
  const long counted = commits_of_a_run(&counts);
  const long uncounted = commits_of_a_run(nullptr);
  EXPECT_EQ(counted, uncounted);
  // Coupon 000101 is nowhere in the file and 000102 is cancelled, which gives one each. The item
  // of 000103 has an open coupon and adds to neither.
  EXPECT_EQ(counts.items_coupon_not_stored, 1);
  EXPECT_EQ(counts.items_coupon_cancelled, 1);
}

TEST_F(SincronizaTest, FailureAtTheThirdCouponInsertKeepsTheFirstTwo) {
  // The server rejects the date 2024-13-45 only when the coupon is inserted.
  const std::string bad = coupon("000103", "N", "20241345");
  struct Case {
    std::vector<std::string> lines;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{coupon("000101"), item("000101", "001", "00000000000111"), coupon("000102"),
        item("000102", "001", "00000000000222"), bad, coupon("000104")},
       "message:cod. produto: 00000000000222"},
      {{coupon("000101"), coupon("000102"), bad, coupon("000104")}, "message:cod. produto: "},
  };
  for (const Case& c : cases) {
    TestDatabase own;
    BackOffice back_office_own(own.settings());
    back_office_own.conecta("127.0.0.1", own.server().password);
    write(c.lines);
    RecordingHost host;
    const SyncRequest asked = request("5");
    EXPECT_EQ(sincroniza(host, back_office_own, asked), SyncOutcome::kFailed) << c.message;

    EXPECT_EQ(own.scalar("SELECT count(*) FROM sys_cupom_doc"), "2") << c.message;
    EXPECT_TRUE(host.only("count:").empty()) << c.message;
    const auto logs = host.only("log:");
    ASSERT_FALSE(logs.empty()) << c.message;
    EXPECT_EQ("log:" + logs.back(), log_of(bad)) << c.message;
    const auto positions = host.only("pos:");
    EXPECT_EQ(positions.back(), std::to_string(c.lines.size() - 2)) << c.message;
    const auto& events = host.events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_TRUE(events[events.size() - 2].starts_with("info:")) << c.message;
    EXPECT_NE(events[events.size() - 2], "info:") << c.message;
    EXPECT_EQ(events.back(), c.message);
  }
}

TEST_F(SincronizaTest, LinesThatAreNotExactlyE14OnlyCount) {
  const std::string line = coupon("000101");
  // Each line breaks one condition: the case of the letter, the column where the type starts, and
  // its length.
  write({"e14" + line.substr(3), " " + line, "E1"});
  EXPECT_EQ(run_once().events(),
            (std::vector<std::string>{"clear", "max:3", "pos:1", "pending", "pos:2", "pending",
                                      "pos:3", "pending", "count:0", kConcluded}));
}

TEST_F(SincronizaTest, CtrlZAtALineStartEndsTheReading) {
  write({coupon("000101"), "\x1A" + coupon("000102"), coupon("000103")});
  const RecordingHost host = run_once();
  // The count reads past the Ctrl-Z and gives max:3, while the line pass stops there. The bar
  // therefore ends at 1 of 3 and the run still concludes.
  EXPECT_EQ(host.without_progress(),
            (std::vector<std::string>{"clear", "max:3", log_of(coupon("000101")), "count:1",
                                      kConcluded}));
  EXPECT_EQ(host.only("pos:"), std::vector<std::string>{"1"});
  EXPECT_EQ(rows("sys_cupom_doc"), 1);
}

TEST_F(SincronizaTest, Utf16FileHasNoRecordForTheLinePass) {
  std::string bytes = "\xFF\xFE";
  // A NUL after each ASCII byte makes UTF-16 text in the little-endian order that the mark
  // announces. The count still finds two lines, but the line pass sees E, NUL, 1 where a type
  // should be.
  for (const char c : crlf({coupon("000101"), item("000101", "001")})) {
    bytes += c;
    bytes += '\0';
  }
  dir.write("MFD.txt", bytes);
  const RecordingHost host = run_once();
  EXPECT_TRUE(host.only("log:").empty());
  EXPECT_EQ(host.only("max:"), std::vector<std::string>{"2"});
  EXPECT_EQ(host.only("count:"), std::vector<std::string>{"0"});
  EXPECT_EQ(rows("sys_cupom_doc"), 0);
}

// The literal is split after \xC7 because a hex escape takes in every hex digit that follows it,
// and the series goes on with 09101.
TEST_F(SincronizaTest, GivenFileAndCodePageAreUsed) {
  // 0xC7 is Ç in Windows-1252; the series reaches the log and the table as UTF-8.
  const std::string line = e14_line({.fabricacao = "BE\xC7"
                                                   "09101000112233445"});
  const TempDir other;
  const auto path = other.write("export.txt", crlf({line}));
  SyncRequest asked = request("5");  // no MFD.txt in dir
  asked.input_file = path;
  asked.codepage = "WINDOWS-1252";
  // The second pass must find the coupon of the first. Its count of 0 shows that the series is
  // looked up in its decoded form, the one in which it was stored.
  for (int pass = 0; pass < 2; ++pass) {
    RecordingHost host;
    EXPECT_EQ(run(host, asked), SyncOutcome::kConcluded) << pass;
    ASSERT_EQ(host.only("log:").size(), 1u) << pass;
    EXPECT_TRUE(host.only("log:")[0].starts_with("serie: BEÇ09101000112233445 ")) << pass;
    EXPECT_EQ(host.only("count:"), std::vector<std::string>{pass == 0 ? "1" : "0"}) << pass;
  }
  EXPECT_EQ(db.scalar("SELECT dcf_serie_ecf FROM sys_cupom_doc"), "BEÇ09101000112233445");
}

TEST_F(SincronizaTest, UnknownCodePageIsAFailureOfTheLinePass) {
  write({coupon("000101")});
  RecordingHost host;
  SyncRequest asked = request("5");
  asked.codepage = "NO-SUCH-CODEPAGE";
  // The bad name comes out as a failed outcome with the closing message, not as an exception. The
  // product code is empty since no item has been read.
  EXPECT_EQ(run(host, asked), SyncOutcome::kFailed);
  EXPECT_EQ(host.only("message:"), std::vector<std::string>{"cod. produto: "});
  EXPECT_EQ(rows("sys_cupom_doc"), 0);
}

}  // namespace
}  // namespace tarvelo::testing
