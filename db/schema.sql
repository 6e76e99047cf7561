-- The two back-office tables the program reads and fills, as a back office keeps them. For the
-- demo and the tests only: the program itself never creates or changes a table.

CREATE TABLE sys_cupom_doc (
  dcf_numero         serial PRIMARY KEY,
  dcf_numero_cupom   integer NOT NULL,
  dcf_empresa        integer NOT NULL,
  dcf_serie_ecf      varchar(20) NOT NULL,
  dcf_cod_cliente    integer,
  dcf_ddigitado      date,
  dcf_dmovimento     date,
  dcf_cod_vendedor   integer,
  dcf_tipo_doc       integer,
  dcf_usuario        integer,
  dcf_obs            varchar(200),
  dcf_valor_entrada  numeric(15, 2),
  dcf_valor_desconto numeric(15, 2),
  dcf_cancelado      char(1) DEFAULT NULL
);

CREATE INDEX sys_cupom_doc_cupom_serie ON sys_cupom_doc (dcf_numero_cupom, dcf_serie_ecf);

CREATE TABLE sys_cupom_pro (
  pcf_id           serial PRIMARY KEY,
  pcf_numero       integer NOT NULL REFERENCES sys_cupom_doc (dcf_numero),
  pcf_item         integer NOT NULL,
  pcf_cod_produto  bigint NOT NULL,
  pcf_quantidade   numeric(15, 3),
  pcf_tpreco_venda numeric(15, 2),
  pcf_codaliq      varchar(10)
);

CREATE INDEX sys_cupom_pro_numero_item ON sys_cupom_pro (pcf_numero, pcf_item);
