// The binding against a back office whose columns have other types than db/schema.sql's.
#include <gtest/gtest.h>

#include <string>

#include "tests/backoffice/helpers.h"

namespace tarvelo::testing {
namespace {

constexpr const char* kOtherSchema = R"(
  DROP TABLE sys_cupom_pro;
  DROP TABLE sys_cupom_doc;
  CREATE TABLE sys_cupom_doc (
    dcf_numero         bigserial PRIMARY KEY,
    dcf_numero_cupom   numeric(9) NOT NULL,
    dcf_empresa        numeric(4) NOT NULL,
    dcf_serie_ecf      char(20) NOT NULL,
    dcf_cod_cliente    bigint,
    dcf_ddigitado      timestamp,
    dcf_dmovimento     timestamp,
    dcf_cod_vendedor   numeric(6),
    dcf_tipo_doc       smallint,
    dcf_usuario        bigint,
    dcf_obs            text,
    dcf_valor_entrada  numeric(12, 2),
    dcf_valor_desconto numeric,
    dcf_cancelado      varchar(1)
  );
  CREATE INDEX ON sys_cupom_doc (dcf_numero_cupom, dcf_serie_ecf);
  ALTER SEQUENCE sys_cupom_doc_dcf_numero_seq RESTART WITH 90000000001;
  CREATE TABLE sys_cupom_pro (
    pcf_numero       bigint NOT NULL REFERENCES sys_cupom_doc (dcf_numero),
    pcf_item         numeric(3) NOT NULL,
    pcf_cod_produto  numeric(14) NOT NULL,
    pcf_quantidade   numeric(12, 3),
    pcf_tpreco_venda numeric(14, 2),
    pcf_codaliq      text,
    PRIMARY KEY (pcf_numero, pcf_item)
  );
)";

TEST(OtherSchema, EveryOperationBindsToTheColumnsOwnTypes) {
  TestDatabase db;
  db.exec(kOtherSchema);
  BackOffice backoffice(db.settings());
  ASSERT_TRUE(backoffice.conecta(db.server().host, db.server().password));

  backoffice.consulta_ult_cupom_serv();
  EXPECT_EQ(backoffice.consulta_doc("000123", "ECF-IF 000123"), 0);
  backoffice.insere_cupom_doc(make_cupom("000123"), "0042", "7");
  backoffice.insere_cupom_doc(make_cupom("000124", "ECF-IF 000123", "S"), "42", "7");
  EXPECT_EQ(backoffice.consulta_doc("123", "ECF-IF 000123"), 1);
  EXPECT_EQ(backoffice.consulta_doc("124", "ECF-IF 000123"), 1);
  EXPECT_EQ(backoffice.consulta_doc_aberto("124", "ECF-IF 000123").rows, 0);

  const DocAberto found = backoffice.consulta_doc_aberto("123", "ECF-IF 000123");
  ASSERT_EQ(found.rows, 1);
  EXPECT_EQ(found.dcf_numero, "90000000001");
  EXPECT_EQ(backoffice.consulta_cp_pro(found.dcf_numero, "001"), 0);
  backoffice.insere_item(found.dcf_numero, make_item("001", "99999999999999"));
  EXPECT_EQ(backoffice.consulta_cp_pro(found.dcf_numero, "1"), 1);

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

}  // namespace
}  // namespace tarvelo::testing
