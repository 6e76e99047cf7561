// A back office whose columns are domains: CHECKs on the coupon's number and series and on the
// item's number, a key column that is never null, domains over domains, a whole-number code
// behind two domains, and a rate code of a few characters behind one. Run on a fresh copy of
// db/schema.sql's tables, it replaces them.
#pragma once

namespace tarvelo::testing {

inline constexpr const char* kDomainSchema = R"(
  DROP TABLE sys_cupom_pro;
  DROP TABLE sys_cupom_doc;
  CREATE DOMAIN positivo AS integer CHECK (VALUE > 0);
  CREATE DOMAIN numero_cupom AS positivo CHECK (VALUE < 1000000);
  CREATE DOMAIN chave_cupom AS positivo NOT NULL;
  CREATE DOMAIN texto_serie AS varchar(20);
  CREATE DOMAIN serie_ecf AS texto_serie CHECK (VALUE ~ '^[A-Z]');
  CREATE DOMAIN codigo AS numeric(6);
  CREATE DOMAIN vendedor AS codigo CHECK (VALUE >= 0);
  CREATE DOMAIN aliquota AS varchar(5);
  CREATE TABLE sys_cupom_doc (
    dcf_numero         serial PRIMARY KEY,
    dcf_numero_cupom   numero_cupom NOT NULL,
    dcf_empresa        integer NOT NULL,
    dcf_serie_ecf      serie_ecf NOT NULL,
    dcf_cod_cliente    integer,
    dcf_ddigitado      date,
    dcf_dmovimento     date,
    dcf_cod_vendedor   vendedor,
    dcf_tipo_doc       integer,
    dcf_usuario        integer,
    dcf_obs            varchar(200),
    dcf_valor_entrada  numeric(15, 2),
    dcf_valor_desconto numeric(15, 2),
    dcf_cancelado      char(1) DEFAULT NULL
  );
  CREATE INDEX ON sys_cupom_doc (dcf_numero_cupom, dcf_serie_ecf);
  CREATE TABLE sys_cupom_pro (
    pcf_id           serial PRIMARY KEY,
    pcf_numero       chave_cupom REFERENCES sys_cupom_doc (dcf_numero),
    pcf_item         positivo NOT NULL,
    pcf_cod_produto  bigint NOT NULL,
    pcf_quantidade   numeric(15, 3),
    pcf_tpreco_venda numeric(15, 2),
    pcf_codaliq      aliquota
  );
  CREATE INDEX ON sys_cupom_pro (pcf_numero, pcf_item);
)";

}  // namespace tarvelo::testing
