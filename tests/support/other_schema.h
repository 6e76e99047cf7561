// A back office whose columns have other types than db/schema.sql's: wider and exact numbers,
// a series of fixed width, timestamps for dates, a domain, item keys as the primary key. Run on a
// fresh copy of db/schema.sql's tables, it replaces them.
#pragma once

namespace tarvelo::testing {

inline constexpr const char* kOtherSchema = R"(
  DROP TABLE sys_cupom_pro;
  DROP TABLE sys_cupom_doc;
  CREATE DOMAIN codigo AS numeric(6);
  CREATE TABLE sys_cupom_doc (
    dcf_numero         bigserial PRIMARY KEY,
    dcf_numero_cupom   numeric(9) NOT NULL,
    dcf_empresa        numeric(4) NOT NULL,
    dcf_serie_ecf      char(20) NOT NULL,
    dcf_cod_cliente    bigint,
    dcf_ddigitado      timestamp,
    dcf_dmovimento     timestamp,
    dcf_cod_vendedor   codigo,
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

}  // namespace tarvelo::testing
