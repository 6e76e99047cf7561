-- The peer of tarvelo-sync: the load a DBA would write by hand for an MFD file, set-based, in
-- one transaction. Run by psql in the folder of the CSV files that bench_peer_csv cut:
--   psql -X -q --single-transaction -v ON_ERROR_STOP=1 -f bench/peer/load.sql
-- It leaves the rows the console leaves: a coupon when no row of its number and series stands,
-- cancelled or not, the first of its lines; an item of flag N under the one open row of its
-- coupon's number and series, when that row stood before or came from a coupon line above the
-- item, once for each row and item number. It takes no run lock.

-- The staging tables take the types of the columns their values meet, so that keys compare as
-- the tables compare them ('0123' and '123' in a number column) and values convert as there.
CREATE TEMP TABLE coupon_lines ON COMMIT DROP AS
SELECT 0::bigint AS line, dcf_numero_cupom, dcf_empresa, dcf_serie_ecf, dcf_cod_cliente,
       dcf_ddigitado, dcf_dmovimento, dcf_cod_vendedor, dcf_tipo_doc, dcf_usuario, dcf_obs,
       dcf_valor_entrada, dcf_valor_desconto, dcf_cancelado
FROM sys_cupom_doc WITH NO DATA;

CREATE TEMP TABLE item_lines ON COMMIT DROP AS
SELECT 0::bigint AS line, d.dcf_numero_cupom, d.dcf_serie_ecf, ''::text AS cancelado, p.pcf_item,
       p.pcf_cod_produto, p.pcf_quantidade, p.pcf_tpreco_venda, p.pcf_codaliq
FROM sys_cupom_doc AS d CROSS JOIN sys_cupom_pro AS p WITH NO DATA;

\copy coupon_lines FROM 'coupons.csv' WITH (FORMAT csv, HEADER MATCH)
\copy item_lines FROM 'items.csv' WITH (FORMAT csv, HEADER MATCH)

-- Temporary tables have no statistics until asked, and the plans below depend on their sizes.
ANALYZE coupon_lines, item_lines;

-- The coupons the table lacks: the first line of each number and series.
CREATE TEMP TABLE new_coupons ON COMMIT DROP AS
SELECT DISTINCT ON (c.dcf_numero_cupom, c.dcf_serie_ecf) c.*
FROM coupon_lines AS c
WHERE NOT EXISTS (SELECT FROM sys_cupom_doc AS d
                  WHERE d.dcf_numero_cupom = c.dcf_numero_cupom
                    AND d.dcf_serie_ecf = c.dcf_serie_ecf)
ORDER BY c.dcf_numero_cupom, c.dcf_serie_ecf, c.line;

-- An open coupon leaves dcf_cancelado to the column's default, so it is not named.
INSERT INTO sys_cupom_doc (dcf_numero_cupom, dcf_empresa, dcf_serie_ecf, dcf_cod_cliente,
                           dcf_ddigitado, dcf_dmovimento, dcf_cod_vendedor, dcf_tipo_doc,
                           dcf_usuario, dcf_obs, dcf_valor_entrada, dcf_valor_desconto)
SELECT dcf_numero_cupom, dcf_empresa, dcf_serie_ecf, dcf_cod_cliente, dcf_ddigitado,
       dcf_dmovimento, dcf_cod_vendedor, dcf_tipo_doc, dcf_usuario, dcf_obs, dcf_valor_entrada,
       dcf_valor_desconto
FROM new_coupons WHERE dcf_cancelado IS NULL ORDER BY line;

INSERT INTO sys_cupom_doc (dcf_numero_cupom, dcf_empresa, dcf_serie_ecf, dcf_cod_cliente,
                           dcf_ddigitado, dcf_dmovimento, dcf_cod_vendedor, dcf_tipo_doc,
                           dcf_usuario, dcf_obs, dcf_valor_entrada, dcf_valor_desconto,
                           dcf_cancelado)
SELECT dcf_numero_cupom, dcf_empresa, dcf_serie_ecf, dcf_cod_cliente, dcf_ddigitado,
       dcf_dmovimento, dcf_cod_vendedor, dcf_tipo_doc, dcf_usuario, dcf_obs, dcf_valor_entrada,
       dcf_valor_desconto, dcf_cancelado
FROM new_coupons WHERE dcf_cancelado IS NOT NULL ORDER BY line;

-- An item's coupon row: the one open row of its number and series (none when there are two),
-- which a coupon line of this file counts as only from its own line on.
INSERT INTO sys_cupom_pro (pcf_numero, pcf_item, pcf_cod_produto, pcf_quantidade,
                           pcf_tpreco_venda, pcf_codaliq)
SELECT pcf_numero, pcf_item, pcf_cod_produto, pcf_quantidade, pcf_tpreco_venda, pcf_codaliq
FROM (SELECT DISTINCT ON (coupon.dcf_numero, i.pcf_item) coupon.dcf_numero AS pcf_numero, i.*
      FROM item_lines AS i
      CROSS JOIN LATERAL (SELECT min(d.dcf_numero) AS dcf_numero FROM sys_cupom_doc AS d
                          WHERE d.dcf_numero_cupom = i.dcf_numero_cupom
                            AND d.dcf_serie_ecf = i.dcf_serie_ecf AND d.dcf_cancelado IS NULL
                          HAVING count(*) = 1) AS coupon
      LEFT JOIN new_coupons AS n
        ON n.dcf_numero_cupom = i.dcf_numero_cupom AND n.dcf_serie_ecf = i.dcf_serie_ecf
      WHERE i.cancelado = 'N' AND (n.line IS NULL OR n.line < i.line)
      ORDER BY coupon.dcf_numero, i.pcf_item, i.line) AS wanted
WHERE NOT EXISTS (SELECT FROM sys_cupom_pro AS p
                  WHERE p.pcf_numero = wanted.pcf_numero AND p.pcf_item = wanted.pcf_item)
ORDER BY line;
