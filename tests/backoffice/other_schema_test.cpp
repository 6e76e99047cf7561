// The binding against a back office whose columns have other types than db/schema.sql's.
#include "tests/support/other_schema.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/backoffice/helpers.h"

namespace tarvelo::testing {
namespace {

TEST(OtherSchema, EveryOperationBindsToTheColumnsOwnTypes) {
  TestDatabase db;
  db.exec(kOtherSchema);
  BackOffice back_office(db.settings());
  ASSERT_TRUE(back_office.conecta(db.server().host, db.server().password));

  back_office.rows().consulta_ult_cupom_serv();
  EXPECT_EQ(back_office.rows().consulta_doc("000123", "ECF-IF 000123"), 0);
  back_office.rows().insere_cupom_doc(make_cupom("000123"), "0042", "7");
  back_office.rows().insere_cupom_doc(make_cupom("000124", "ECF-IF 000123", "S"), "42", "7");
  EXPECT_EQ(back_office.rows().consulta_doc("123", "ECF-IF 000123"), 1);
  EXPECT_EQ(back_office.rows().consulta_doc("124", "ECF-IF 000123"), 1);
  EXPECT_EQ(back_office.rows().consulta_doc_aberto("124", "ECF-IF 000123").rows, 0);

  const OpenCoupons found = back_office.rows().consulta_doc_aberto("123", "ECF-IF 000123");
  ASSERT_EQ(found.rows, 1);
  EXPECT_EQ(found.dcf_numero, "90000000001");
  EXPECT_EQ(back_office.rows().consulta_cp_pro(found.dcf_numero, "001"), 0);
  back_office.rows().insere_item(found.dcf_numero, make_item("001", "99999999999999"));
  EXPECT_EQ(back_office.rows().consulta_cp_pro(found.dcf_numero, "1"), 1);

  const Row expected_doc = {"123",
                            "42",
                            "ECF-IF 000123       ",
                            "1",
                            "2024-03-15 00:00:00",
                            "7",
                            "8",
                            "7",
                            "...",
                            "12.34",
                            "0.50",
                            std::nullopt};
  EXPECT_EQ(db.query("SELECT dcf_numero_cupom, dcf_empresa, dcf_serie_ecf, dcf_cod_cliente, "
                     "dcf_ddigitado, dcf_cod_vendedor, dcf_tipo_doc, dcf_usuario, dcf_obs, "
                     "dcf_valor_entrada, dcf_valor_desconto, dcf_cancelado FROM sys_cupom_doc "
                     "WHERE dcf_numero_cupom = 123")
                .at(0),
            expected_doc);
  const Row expected_item = {"90000000001", "1", "99999999999999", "1.500", "3.75", "T1800"};
  EXPECT_EQ(db.query("SELECT * FROM sys_cupom_pro").at(0), expected_item);
}

// Codes typed with a fraction, against the integer columns of db/schema.sql and the numeric(n)
// ones of the schema above (dcf_cod_vendedor behind a domain): a fraction of zeros is dropped,
// any other refused.
TEST(WholeNumbers, ZeroFractionIsDroppedAndAnyOtherRefusedOnEitherSchema) {
  const struct {
    std::string company_code;
    std::string user_code;
    std::string stored;  // dcf_empresa, dcf_cod_vendedor, dcf_usuario; empty when refused
    std::string failure;
  } cases[] = {
      {"7.00", "007.0", "7 7 7", "(none)"},
      {"-0.0", "1", "0 1 1", "(none)"},
      {" 0042.000 ", "3", "42 3 3", "(none)"},
      {"7.5", "1", "", "\"7.5\" is not a whole number for dcf_empresa"},
      {"7", "0.001", "", "\"0.001\" is not a whole number for dcf_cod_vendedor"},
  };
  for (const std::string schema : {"db/schema.sql", "other"}) {
    TestDatabase db;
    if (schema == "other") db.exec(kOtherSchema);
    BackOffice back_office(db.settings());
    ASSERT_TRUE(back_office.conecta(db.server().host, db.server().password)) << schema;

    int numero = 0;
    for (const auto& c : cases) {
      const std::string cupom = std::to_string(++numero) + ".00";
      EXPECT_EQ(failure_of([&] {
                  back_office.rows().insere_cupom_doc(make_cupom(cupom), c.company_code,
                                                      c.user_code);
                }),
                c.failure)
          << schema << " " << c.company_code << " " << c.user_code;
      EXPECT_EQ(db.scalar("SELECT coalesce(string_agg(concat_ws(' ', dcf_empresa, "
                          "dcf_cod_vendedor, dcf_usuario), ','), '') FROM sys_cupom_doc "
                          "WHERE dcf_numero_cupom = " +
                          std::to_string(numero)),
                c.stored)
          << schema << " " << c.company_code << " " << c.user_code;
    }

    // The look-ups and the item's whole numbers, the amounts keeping their decimals.
    EXPECT_EQ(back_office.rows().consulta_doc("1.0", "ECF-IF 000123"), 1) << schema;
    const std::string open_key =
        back_office.rows().consulta_doc_aberto("001.000", "ECF-IF 000123").dcf_numero;
    back_office.rows().insere_item(open_key, make_item("002.00", "07891234567890.0"));
    EXPECT_EQ(back_office.rows().consulta_cp_pro(open_key, "2.0"), 1) << schema;
    EXPECT_EQ(failure_of([&] { back_office.rows().consulta_cp_pro(open_key, "2.5"); }),
              "\"2.5\" is not a whole number for pcf_item")
        << schema;
    EXPECT_EQ(db.scalar("SELECT concat_ws(' ', pcf_item, pcf_cod_produto, pcf_quantidade, "
                        "pcf_tpreco_venda) FROM sys_cupom_pro"),
              "2 7891234567890 1.500 3.75")
        << schema;
  }
}

}  // namespace
}  // namespace tarvelo::testing
