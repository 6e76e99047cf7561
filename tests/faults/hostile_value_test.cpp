// Series and tax-rate codes made of quotes, semicolons, backslashes, comment dashes,
// placeholders, format directives and Windows-1252 bytes above 127 are stored exactly as the
// decoder gives them, and none of them reaches the text of a statement: the server logs every
// statement's text (without its parameters) and no value shows there.
#include <gtest/gtest.h>

#include <map>

#include "backoffice/backoffice.h"
#include "mfd/decoder.h"
#include "sync/codepage.h"
#include "sync/sincroniza.h"
#include "tests/faults/fault_support.h"
#include "tests/support/clean_run.h"
#include "tests/support/mfd_lines.h"
#include "tests/support/recording_host.h"

namespace tarvelo::testing {
namespace {

// Every value holds "zq", which no statement of ours does. Texts are Windows-1252 bytes.
struct Hostile {
  std::string serie;  // columns 4 to 23 as the file holds them
  std::string aliq;   // columns 224 to 230
};

const std::vector<Hostile> kHostile = {
    {"zq1'; DROP TABLE x;-", "zq'$1;\\"},
    {"zq2\"\\'\\\\$1$2%s%d%n ", "%sTzq'-"},
    {"zq3 -- /* */ ' OR 1=1", "zq--;%s"},
    {"zq4\xC7\xE3o \x80\x81\x8D\x8F\x90\x9D\xA0\xFF\xE9\\'", "zq\xE7\x80\xFF'\""},
    {"DRzq5'\";\\--$1%s\xE3\x80zq", "I1T'zq;"},
    {"zq6$$ $$;'::text--  ", "xxT\xC7zq'"},
};

std::string coupon_line(const Hostile& hostile, int number) {
  CouponFields fields;
  fields.fabricacao = hostile.serie;
  fields.coo = digits(number, 6);
  return e14_line(fields);
}

std::string item_line(const Hostile& hostile, int number) {
  ItemFields fields;
  fields.fabricacao = hostile.serie;
  fields.coo = digits(number, 6);
  fields.totalizador = hostile.aliq;
  return e15_line(fields);
}

// The server log of the cluster that holds db.
std::string server_log(const TestDatabase& db) {
  const std::filesystem::path data = db.scalar("SHOW data_directory");
  return read_bytes(data.parent_path() / "server.log");
}

// One statement at a time and in batches: every value a parameter.
class HostileValuesIn : public ::testing::TestWithParam<std::int64_t> {};

TEST_P(HostileValuesIn, AreStoredAsDecodedAndNeverBecomeStatementText) {
  const std::int64_t batch = GetParam();
  PrivateServer server;
  server.set_password(std::string(kSecret));
  TestDatabase db(server.address());
  for (const char* setting : {"log_statement = 'all'", "log_parameter_max_length = 0",
                              "log_parameter_max_length_on_error = 0"}) {
    db.exec("ALTER DATABASE " + db.name() + " SET " + setting);
  }

  std::string bytes;
  for (std::size_t i = 0; i < kHostile.size(); ++i) {
    bytes += coupon_line(kHostile[i], 100 + static_cast<int>(i)) + "\r\n";
  }
  for (std::size_t i = 0; i < kHostile.size(); ++i) {
    bytes += item_line(kHostile[i], 100 + static_cast<int>(i)) + "\r\n";
  }
  TempDir folder;
  SyncRequest request{.company_code = "1"};
  request.input_file = folder.write("MFD.txt", bytes);
  request.batch = batch;
  BackOffice back_office(db.settings());
  back_office.conecta("127.0.0.1", std::string(kSecret));
  RecordingHost host;
  ASSERT_EQ(sincroniza(host, back_office, request), SyncOutcome::kConcluded);
  EXPECT_EQ(host.count_text, std::to_string(kHostile.size()));

  std::map<std::string, std::string> stored_series;  // by coupon number
  for (const Row& row : db.query("SELECT dcf_numero_cupom, dcf_serie_ecf FROM sys_cupom_doc")) {
    stored_series[*row[0]] = *row[1];
  }
  std::map<std::string, std::string> stored_aliq;
  for (const Row& row : db.query("SELECT d.dcf_numero_cupom, p.pcf_codaliq FROM sys_cupom_pro p "
                                 "JOIN sys_cupom_doc d ON d.dcf_numero = p.pcf_numero")) {
    stored_aliq[*row[0]] = *row[1];
  }
  const CodepageDecoder codepage("WINDOWS-1252");
  for (std::size_t i = 0; i < kHostile.size(); ++i) {
    const int number = 100 + static_cast<int>(i);
    const std::string key = std::to_string(number);
    const std::string input = kHostile[i].serie + " / " + kHostile[i].aliq;
    EXPECT_EQ(stored_series[key],
              decodifica_cupom(codepage.to_utf8(coupon_line(kHostile[i], number))).serie)
        << input;
    EXPECT_EQ(stored_aliq[key],
              decodifica_item(codepage.to_utf8(item_line(kHostile[i], number))).Aliq)
        << input;
  }

  const std::string log = server_log(db);
  const std::string insert = batch == 1 ? "execute q_insere_item: INSERT INTO sys_cupom_pro"
                                        : "execute q_insert_items: WITH n AS";
  EXPECT_NE(log.find(insert), std::string::npos) << "the server logged no statement";
  EXPECT_EQ(log.find("zq"), std::string::npos) << "a value reached a statement's text";
  EXPECT_FALSE(shows_secret(log));
  EXPECT_FALSE(shows_secret(host.everything_shown()));
}

INSTANTIATE_TEST_SUITE_P(BatchSizes, HostileValuesIn,
                         ::testing::Values(1, SyncRequest::kDefaultBatch),
                         [](const auto& info) { return "batch" + std::to_string(info.param); });

// A NUL byte in a number makes the statement fail; the message must come whole, naming the
// column, although a NUL ends a C string.
TEST(HostileValues, NulByteInANumberGivesAWholeMessage) {
  struct Case {
    std::string coo;
    std::string liquido;
    std::string column;
  };
  const std::vector<Case> cases = {
      {std::string("00\0"
                   "123",
                   6),
       "00000000001000", "dcf_numero_cupom"},
      {"000123",
       std::string("0000000\0"
                   "001000",
                   14),
       "dcf_valor_entrada"},
  };
  for (const Case& nul : cases) {
    TestDatabase db;
    CouponFields fields;
    fields.coo = nul.coo;
    fields.liquido = nul.liquido;
    RecordingHost host;
    EXPECT_EQ(clean_run(db, e14_line(fields) + "\r\n", host), SyncOutcome::kFailed) << nul.column;
    ASSERT_EQ(host.informations.size(), 1u) << nul.column;
    EXPECT_NE(host.informations[0].find(nul.column), std::string::npos)
        << nul.column << ": " << host.informations[0];
  }
}

// A NUL byte in a text would cut it where libpq reads the parameter: "AB\0XYZ" would be stored
// as "AB", and a coupon "AB\0QRS" then taken as stored. The record's statement fails instead,
// naming the column, and nothing of that record is stored.
TEST(HostileValues, NulByteInATextEndsTheRunAndStoresNothingOfItsRecord) {
  const std::string nul(1, '\0');
  CouponFields first;
  first.fabricacao = "AB" + nul + "XYZ00000000000000";
  CouponFields second = first;
  second.fabricacao = "AB" + nul + "QRS00000000000000";
  second.coo = "000002";
  CouponFields dated;
  dated.data = "2024" + nul + "315";
  ItemFields taxed;
  taxed.totalizador = "01" + nul + "1800";
  struct Case {
    const char* name;
    std::string file;
    std::string column;
    std::string product_code;
    std::size_t logged;  // the failing record's line is the last
    const char* coupons;
  };
  const std::vector<Case> cases = {
      {"series", e14_line(first) + "\r\n" + e14_line(second) + "\r\n", "dcf_serie_ecf", "", 1, "0"},
      {"date", e14_line(dated) + "\r\n", "dcf_ddigitado", "", 1, "0"},
      {"tax_rate", e14_line({}) + "\r\n" + e15_line(taxed) + "\r\n", "pcf_codaliq", taxed.codigo, 2,
       "1"},
  };
  for (const Case& c : cases) {
    TestDatabase db;
    RecordingHost host;
    EXPECT_EQ(clean_run(db, c.file, host), SyncOutcome::kFailed) << c.name;
    ASSERT_EQ(host.informations.size(), 1u) << c.name;
    EXPECT_NE(host.informations[0].find("holds a NUL byte"), std::string::npos)
        << c.name << ": " << host.informations[0];
    EXPECT_NE(host.informations[0].find(c.column), std::string::npos)
        << c.name << ": " << host.informations[0];
    EXPECT_EQ(host.messages, std::vector<std::string>{"cod. produto: " + c.product_code}) << c.name;
    EXPECT_EQ(host.log.size(), c.logged) << c.name;
    EXPECT_EQ(db.scalar("SELECT count(*) FROM sys_cupom_doc"), c.coupons) << c.name;
    EXPECT_EQ(db.scalar("SELECT count(*) FROM sys_cupom_pro"), "0") << c.name;
  }
}

}  // namespace
}  // namespace tarvelo::testing
