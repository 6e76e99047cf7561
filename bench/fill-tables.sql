-- Fills a copy of the back-office tables to the size of a few years of a busy shop: 1M coupon
-- documents from 10 ECFs (coupon numbers 1 to 100000 each, 1 in 50 cancelled) and 5M items,
-- 5 to a coupon. The series are none that a generated file uses, so a run still inserts all of
-- its own coupons, but its look-ups meet the same coupon numbers under other series.
SET session_replication_role = replica;  -- the items' foreign key is right by construction

INSERT INTO sys_cupom_doc (dcf_numero_cupom, dcf_empresa, dcf_serie_ecf, dcf_cod_cliente,
                           dcf_ddigitado, dcf_dmovimento, dcf_cod_vendedor, dcf_tipo_doc,
                           dcf_usuario, dcf_obs, dcf_valor_entrada, dcf_valor_desconto,
                           dcf_cancelado)
SELECT 1 + g % 100000, 1, 'FL' || lpad((g / 100000)::text, 18, '0'), 1,
       date '2020-01-01' + g / 700, date '2020-01-01' + g / 700, 1, 8, 1, '...',
       (g % 100000) / 100.0, 0, CASE WHEN g % 50 = 0 THEN 'S' END
FROM generate_series(0, 999999) AS g;

INSERT INTO sys_cupom_pro (pcf_numero, pcf_item, pcf_cod_produto, pcf_quantidade,
                           pcf_tpreco_venda, pcf_codaliq)
SELECT d.dcf_numero, i, 7891000100000 + (d.dcf_numero * 7 + i) % 5000, 1 + i % 3, 4.99 * i, 'FF'
FROM sys_cupom_doc AS d, generate_series(1, 5) AS i
ORDER BY d.dcf_numero, i;

RESET session_replication_role;
VACUUM ANALYZE sys_cupom_doc;
VACUUM ANALYZE sys_cupom_pro;
