// The statement operations against a fresh copy of the back-office tables.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/backoffice/helpers.h"

namespace tarvelo::testing {
namespace {

class Operations : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(back_office.conecta(db.server().host, db.server().password));
  }

  std::string count(const std::string& table) const {
    return db.scalar("SELECT count(*) FROM " + table);
  }

  TestDatabase db;
  BackOffice back_office{db.settings()};
};

TEST_F(Operations, UltCupomServReadsEmptyAndFilledTables) {
  back_office.rows().consulta_ult_cupom_serv();
  back_office.rows().insere_cupom_doc(make_cupom("1"), "1", "1");
  back_office.rows().consulta_ult_cupom_serv();
}

TEST_F(Operations, InsereCupomDocStoresEveryColumn) {
  back_office.rows().insere_cupom_doc(make_cupom("000123"), " 07 ", "0003");
  const auto rows = db.query(
      "SELECT dcf_numero_cupom, dcf_empresa, dcf_serie_ecf, dcf_cod_cliente, dcf_ddigitado, "
      "dcf_dmovimento, dcf_cod_vendedor, dcf_tipo_doc, dcf_usuario, dcf_obs, dcf_valor_entrada, "
      "dcf_valor_desconto, dcf_cancelado FROM sys_cupom_doc");
  ASSERT_EQ(rows.size(), 1u);
  const Row expected = {"123", "7", "ECF-IF 000123", "1",     "2024-03-15", "2024-03-15", "3",
                        "8",   "3", "...",           "12.34", "0.50",       std::nullopt};
  EXPECT_EQ(rows[0], expected);
}

TEST_F(Operations, NewCouponIsFoundAtOnceWithTheKeyTheDatabaseGave) {
  db.exec("SELECT setval('sys_cupom_doc_dcf_numero_seq', 4711)");
  back_office.rows().insere_cupom_doc(make_cupom("000123"), "1", "1");
  EXPECT_EQ(back_office.rows().consulta_doc("123", "ECF-IF 000123"), 1);
  const OpenCoupons found = back_office.rows().consulta_doc_aberto("000123", "ECF-IF 000123");
  EXPECT_EQ(found.rows, 1);
  EXPECT_EQ(found.dcf_numero, "4712");
  EXPECT_EQ(found.dcf_numero, db.scalar("SELECT dcf_numero FROM sys_cupom_doc"));
}

TEST_F(Operations, LeadingZerosAndBlanksOfANumberCarryNoMeaning) {
  back_office.rows().insere_cupom_doc(make_cupom("123"), "1", "1");
  for (const std::string numero : {"123", "000123", " 123 ", "0000000000000123"}) {
    EXPECT_EQ(back_office.rows().consulta_doc(numero, "ECF-IF 000123"), 1) << numero;
  }
  EXPECT_EQ(back_office.rows().consulta_doc("1230", "ECF-IF 000123"), 0);
}

TEST_F(Operations, CancelledCouponIsFoundButNotOpen) {
  back_office.rows().insere_cupom_doc(make_cupom("55", "ECF-IF 000123", "S"), "1", "1");
  EXPECT_EQ(back_office.rows().consulta_doc("55", "ECF-IF 000123"), 1);
  EXPECT_EQ(back_office.rows().consulta_doc_aberto("55", "ECF-IF 000123").rows, 0);
  EXPECT_EQ(db.scalar("SELECT dcf_cancelado FROM sys_cupom_doc"), "S");
}

TEST_F(Operations, CouponNotCancelledLeavesDcfCanceladoToItsDefault) {
  // A default that is not null shows whether the insert named the column.
  db.exec("ALTER TABLE sys_cupom_doc ALTER dcf_cancelado SET DEFAULT 'D'");
  back_office.rows().insere_cupom_doc(make_cupom("56"), "1", "1");
  EXPECT_EQ(db.scalar("SELECT dcf_cancelado FROM sys_cupom_doc"), "D");
}

TEST_F(Operations, SeriesIsComparedAsExactText) {
  back_office.rows().insere_cupom_doc(make_cupom("7", "AB  "), "1", "1");
  const struct {
    std::string serie;
    long rows;
  } cases[] = {{"AB  ", 1}, {"AB", 0}, {"AB ", 0}, {" AB  ", 0}, {"ab  ", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(back_office.rows().consulta_doc("7", c.serie), c.rows) << '"' << c.serie << '"';
    EXPECT_EQ(back_office.rows().consulta_doc_aberto("7", c.serie).rows, c.rows)
        << '"' << c.serie << '"';
  }
}

TEST_F(Operations, CouponNumberThatIsNotANumberFailsAndWritesNothing) {
  for (const std::string numero : {"12a", "1 2", "", "   ", "+12", "1e3", "NaN", "1,5", "."}) {
    const std::string named = '"' + numero + '"';
    EXPECT_NE(failure_of([&] { back_office.rows().consulta_doc(numero, "A"); }).find(named),
              std::string::npos)
        << named;
    EXPECT_NE(failure_of([&] { back_office.rows().consulta_doc_aberto(numero, "A"); }).find(named),
              std::string::npos)
        << named;
    EXPECT_NE(failure_of([&] {
                back_office.rows().insere_cupom_doc(make_cupom(numero), "1", "1");
              }).find(named),
              std::string::npos)
        << named;
  }
  EXPECT_EQ(count("sys_cupom_doc"), "0");
  EXPECT_TRUE(back_office.connected());
}

TEST_F(Operations, EveryNumberOfTheCouponIsChecked) {
  const struct {
    std::string what;
    std::function<void(Cupom&, std::string&, std::string&)> spoil;
  } cases[] = {
      {"empresa", [](Cupom&, std::string& company_code, std::string&) { company_code = "1a"; }},
      {"usuario", [](Cupom&, std::string&, std::string& user_code) { user_code = ""; }},
      {"liquido", [](Cupom& cupom, std::string&, std::string&) { cupom.liquido = "12,34"; }},
      {"desc", [](Cupom& cupom, std::string&, std::string&) { cupom.desc = "Infinity"; }},
  };
  for (const auto& c : cases) {
    Cupom cupom = make_cupom("9");
    std::string company_code = "1", user_code = "1";
    c.spoil(cupom, company_code, user_code);
    EXPECT_NE(
        failure_of([&] { back_office.rows().insere_cupom_doc(cupom, company_code, user_code); }),
        "(none)")
        << c.what;
  }
  EXPECT_EQ(count("sys_cupom_doc"), "0");
}

TEST_F(Operations, ItemIsStoredUnderItsCouponAndFoundAgain) {
  back_office.rows().insere_cupom_doc(make_cupom("123"), "1", "1");
  const std::string open_key =
      back_office.rows().consulta_doc_aberto("123", "ECF-IF 000123").dcf_numero;
  EXPECT_EQ(back_office.rows().consulta_cp_pro(open_key, "001"), 0);
  back_office.rows().insere_item(open_key, make_item("001", "12345678901234"));
  EXPECT_EQ(back_office.rows().consulta_cp_pro(open_key, "001"), 1);
  EXPECT_EQ(back_office.rows().consulta_cp_pro(open_key, " 1 "), 1);
  EXPECT_EQ(back_office.rows().consulta_cp_pro(open_key, "002"), 0);
  const auto rows = db.query(
      "SELECT pcf_numero, pcf_item, pcf_cod_produto, pcf_quantidade, pcf_tpreco_venda, "
      "pcf_codaliq FROM sys_cupom_pro");
  ASSERT_EQ(rows.size(), 1u);
  const Row expected = {open_key, "1", "12345678901234", "1.500", "3.75", "T1800"};
  EXPECT_EQ(rows[0], expected);
}

TEST_F(Operations, ProductCodeWithALetterFailsAndEarlierRowsStay) {
  back_office.rows().insere_cupom_doc(make_cupom("123"), "1", "1");
  const std::string open_key =
      back_office.rows().consulta_doc_aberto("123", "ECF-IF 000123").dcf_numero;
  back_office.rows().insere_item(open_key, make_item("001"));
  back_office.rows().insere_item(open_key, make_item("002"));
  EXPECT_EQ(
      failure_of([&] { back_office.rows().insere_item(open_key, make_item("003", "78912A4")); }),
      "\"78912A4\" is not a valid number for pcf_cod_produto");
  EXPECT_EQ(count("sys_cupom_doc"), "1");
  EXPECT_EQ(count("sys_cupom_pro"), "2");
}

TEST_F(Operations, RejectedStatementGivesTheServersMessageAndKeepsTheConnection) {
  EXPECT_EQ(failure_of([&] { back_office.rows().insere_item("999999", make_item("001")); }),
            "insert or update on table \"sys_cupom_pro\" violates foreign key constraint "
            "\"sys_cupom_pro_pcf_numero_fkey\"");
  EXPECT_EQ(failure_of([&] {
              Cupom cupom = make_cupom("1");
              cupom.data = "2024-13-45";
              back_office.rows().insere_cupom_doc(cupom, "1", "1");
            }),
            "date/time field value out of range: \"2024-13-45\". Perhaps you need a different "
            "\"datestyle\" setting.");
  EXPECT_TRUE(back_office.connected());
  EXPECT_EQ(back_office.rows().consulta_doc("1", "ECF-IF 000123"), 0);
}

TEST_F(Operations, TableChangedByTheBackOfficeDuringTheSessionStaysUsable) {
  // The road of a run: the newest coupon document, then a coupon and its item.
  const auto run = [&](const std::string& numero) {
    back_office.rows().consulta_ult_cupom_serv();
    back_office.rows().insere_cupom_doc(make_cupom(numero), "1", "1");
    const std::string open_key =
        back_office.rows().consulta_doc_aberto(numero, "ECF-IF 000123").dcf_numero;
    back_office.rows().insere_item(open_key, make_item("001"));
    return back_office.rows().consulta_cp_pro(open_key, "001");
  };
  ASSERT_EQ(run("1"), 1);
  back_office.rows().consulta_ult_cupom_serv();
  const std::string session = session_of(db);
  // A routine upgrade of the back office, from a session of its own.
  db.exec("ALTER TABLE sys_cupom_doc ADD COLUMN x int");

  long items = 0;
  EXPECT_EQ(failure_of([&] { items = run("2"); }), "(none)");
  EXPECT_EQ(items, 1);
  back_office.rows().consulta_ult_cupom_serv();
  EXPECT_EQ(session_of(db), session);
  EXPECT_EQ(count("sys_cupom_doc"), "2");
}

TEST(Encoding, TextsReachTheServerAsUtf8) {
  TestDatabase db;
  // A database whose sessions default to another encoding shows whether we name ours.
  db.exec("ALTER DATABASE " + db.name() + " SET client_encoding = 'LATIN1'");
  BackOffice back_office(db.settings());
  ASSERT_TRUE(back_office.conecta(db.server().host, db.server().password));
  const std::string serie = "CAIXA Nº 1 ÇÃO";
  back_office.rows().insere_cupom_doc(make_cupom("1", serie), "1", "1");
  EXPECT_EQ(db.scalar("SELECT dcf_serie_ecf FROM sys_cupom_doc"), serie);
  EXPECT_EQ(back_office.rows().consulta_doc("1", serie), 1);
}

}  // namespace
}  // namespace tarvelo::testing
