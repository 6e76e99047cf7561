-- q_look_up
WITH k AS (SELECT v.ord, v.numero, v.serie
  FROM unnest($1::pg_catalog.int4[], $2::pg_catalog."varchar"[]) WITH ORDINALITY AS v(numero, serie, ord)),
e AS (SELECT k.numero, k.serie, min(k.ord) AS same_as
  FROM k
  GROUP BY k.numero, k.serie),
d AS (SELECT k.ord, e.same_as, k.numero = k.numero::integer AND k.serie = k.serie::character varying(20) AS keeps_form, x.all_rows, x.open_rows, x.open_key, y.has_items, k.numero::text || chr(31) || k.serie::text AS compared
  FROM k
  JOIN e ON e.numero = k.numero AND e.serie = k.serie
  CROSS JOIN LATERAL (SELECT count(*) AS all_rows, count(*) FILTER (WHERE c.dcf_cancelado IS NULL) AS open_rows, min(c.dcf_numero::text) FILTER (WHERE c.dcf_cancelado IS NULL) AS open_key
    FROM sys_cupom_doc AS c
    WHERE c.dcf_numero_cupom = k.numero AND c.dcf_serie_ecf = k.serie) AS x
  CROSS JOIN LATERAL (SELECT count(*) > 0 AS has_items
    FROM (SELECT
      FROM sys_cupom_pro AS q
      WHERE x.open_rows = 1 AND q.pcf_numero = x.open_key::pg_catalog.int4 LIMIT 1) AS s) AS y),
n AS (SELECT v.ord, v.item
  FROM unnest($5::pg_catalog.int4[]) WITH ORDINALITY AS v(item, ord)),
f AS (SELECT n.ord, g.same_as, n.item = n.item::integer AS keeps_form
  FROM n
  JOIN (SELECT n.item, min(n.ord) AS same_as
    FROM n
    GROUP BY n.item) AS g ON g.item = n.item),
i AS (SELECT v.ord, v.coupon, n.item
  FROM unnest($3::pg_catalog.int8[], $4::pg_catalog.int8[]) WITH ORDINALITY AS v(coupon, number, ord)
  JOIN n ON n.ord = v.number),
s AS (SELECT d.ord AS coupon, p.item, p.rows
  FROM d
  CROSS JOIN LATERAL (SELECT p.pcf_item AS item, count(*) AS rows
    FROM sys_cupom_pro AS p
    WHERE p.pcf_numero = d.open_key::pg_catalog.int4
    GROUP BY p.pcf_item) AS p
  WHERE d.has_items)
SELECT 0, d.ord, d.same_as, d.keeps_form, d.all_rows, d.open_rows, d.open_key, d.compared, d.has_items
FROM d
UNION ALL
SELECT 1, i.ord, NULL, NULL, NULL, NULL, NULL, NULL, NULL
FROM i
LEFT JOIN s ON s.coupon = i.coupon AND s.item = i.item
WHERE coalesce(s.rows, 0) = 0 AND (SELECT array_agg(d.has_items
    ORDER BY d.ord)
  FROM d)[i.coupon::pg_catalog.int4] AND EXISTS (SELECT
  FROM d
  WHERE d.has_items)
UNION ALL
SELECT 2, f.ord, f.same_as, f.keeps_form, NULL, NULL, NULL, NULL, NULL
FROM f
WHERE f.same_as <> f.ord OR NOT f.keeps_form;

-- q_insert_coupons
WITH stored AS (INSERT INTO sys_cupom_doc (dcf_numero_cupom, dcf_empresa, dcf_serie_ecf, dcf_cod_cliente, dcf_ddigitado, dcf_dmovimento, dcf_cod_vendedor, dcf_tipo_doc, dcf_usuario, dcf_obs, dcf_valor_entrada, dcf_valor_desconto)
  SELECT v.dcf_numero_cupom, v.dcf_empresa, v.dcf_serie_ecf, v.dcf_cod_cliente, v.dcf_ddigitado, v.dcf_dmovimento, v.dcf_cod_vendedor, v.dcf_tipo_doc, v.dcf_usuario, v.dcf_obs, v.dcf_valor_entrada, v.dcf_valor_desconto
  FROM unnest($1::pg_catalog.int4[], $2::pg_catalog.int4[], $3::pg_catalog."varchar"[], $4::pg_catalog.int4[], $5::pg_catalog.date[], $6::pg_catalog.date[], $7::pg_catalog."numeric"[], $8::pg_catalog.int4[], $9::pg_catalog.int4[], $10::pg_catalog."varchar"[], $11::pg_catalog."numeric"[], $12::pg_catalog."numeric"[]) WITH ORDINALITY AS v(dcf_numero_cupom, dcf_empresa, dcf_serie_ecf, dcf_cod_cliente, dcf_ddigitado, dcf_dmovimento, dcf_cod_vendedor, dcf_tipo_doc, dcf_usuario, dcf_obs, dcf_valor_entrada, dcf_valor_desconto, ord)
  ORDER BY v.ord
  RETURNING dcf_cancelado)
SELECT 1 / (count(*) = $13 AND ($14 < 0 OR count(*) FILTER (WHERE stored.dcf_cancelado IS NULL) = $14))::pg_catalog.int4
FROM stored;

-- q_insert_cancelled_coupons
WITH stored AS (INSERT INTO sys_cupom_doc (dcf_numero_cupom, dcf_empresa, dcf_serie_ecf, dcf_cod_cliente, dcf_ddigitado, dcf_dmovimento, dcf_cod_vendedor, dcf_tipo_doc, dcf_usuario, dcf_obs, dcf_valor_entrada, dcf_valor_desconto, dcf_cancelado)
  SELECT v.dcf_numero_cupom, v.dcf_empresa, v.dcf_serie_ecf, v.dcf_cod_cliente, v.dcf_ddigitado, v.dcf_dmovimento, v.dcf_cod_vendedor, v.dcf_tipo_doc, v.dcf_usuario, v.dcf_obs, v.dcf_valor_entrada, v.dcf_valor_desconto, v.dcf_cancelado
  FROM unnest($1::pg_catalog.int4[], $2::pg_catalog.int4[], $3::pg_catalog."varchar"[], $4::pg_catalog.int4[], $5::pg_catalog.date[], $6::pg_catalog.date[], $7::pg_catalog."numeric"[], $8::pg_catalog.int4[], $9::pg_catalog.int4[], $10::pg_catalog."varchar"[], $11::pg_catalog."numeric"[], $12::pg_catalog."numeric"[], $13::pg_catalog.bpchar[]) WITH ORDINALITY AS v(dcf_numero_cupom, dcf_empresa, dcf_serie_ecf, dcf_cod_cliente, dcf_ddigitado, dcf_dmovimento, dcf_cod_vendedor, dcf_tipo_doc, dcf_usuario, dcf_obs, dcf_valor_entrada, dcf_valor_desconto, dcf_cancelado, ord)
  ORDER BY v.ord
  RETURNING dcf_cancelado)
SELECT 1 / (count(*) = $14 AND ($15 < 0 OR count(*) FILTER (WHERE stored.dcf_cancelado IS NULL) = $15))::pg_catalog.int4
FROM stored;

-- q_insert_items
WITH n AS MATERIALIZED (SELECT g.ord, o.chave
  FROM unnest($1::pg_catalog.int4[], $2::pg_catalog."varchar"[]) WITH ORDINALITY AS g(numero, serie, ord)
  CROSS JOIN LATERAL (SELECT min(c.dcf_numero::text)::pg_catalog.int4 AS chave
    FROM sys_cupom_doc AS c
    WHERE c.dcf_numero_cupom = g.numero AND c.dcf_serie_ecf = g.serie AND c.dcf_cancelado IS NULL
    HAVING count(*) = 1) AS o),
stored AS (INSERT INTO sys_cupom_pro (pcf_numero, pcf_item, pcf_cod_produto, pcf_quantidade, pcf_tpreco_venda, pcf_codaliq)
  SELECT r.chave, r.pcf_item, r.pcf_cod_produto, r.pcf_quantidade, r.pcf_tpreco_venda, r.pcf_codaliq
  FROM (SELECT v.*, coalesce(v.given, n.chave) AS chave
    FROM unnest($3::pg_catalog.int4[], $4::pg_catalog.int8[], $5::pg_catalog.int4[], $6::pg_catalog.int8[], $7::pg_catalog."numeric"[], $8::pg_catalog."numeric"[], $9::pg_catalog."varchar"[]) WITH ORDINALITY AS v(given, coupon, pcf_item, pcf_cod_produto, pcf_quantidade, pcf_tpreco_venda, pcf_codaliq, ord)
    LEFT JOIN n ON n.ord = v.coupon) AS r
  WHERE r.chave IS NOT NULL AND NOT EXISTS (SELECT 1
    FROM sys_cupom_pro AS p
    WHERE p.pcf_numero = r.chave AND p.pcf_item = r.pcf_item OFFSET 0)
  ORDER BY r.ord
  RETURNING 1)
SELECT 1 / (count(*) = $10)::pg_catalog.int4
FROM stored;

-- q_insert_keyed_items
WITH stored AS (INSERT INTO sys_cupom_pro (pcf_numero, pcf_item, pcf_cod_produto, pcf_quantidade, pcf_tpreco_venda, pcf_codaliq)
  SELECT v.given, v.pcf_item, v.pcf_cod_produto, v.pcf_quantidade, v.pcf_tpreco_venda, v.pcf_codaliq
  FROM unnest($1::pg_catalog.int4[], $2::pg_catalog."varchar"[], $3::pg_catalog.int4[], $4::pg_catalog.int4[], $5::pg_catalog.int8[], $6::pg_catalog."numeric"[], $7::pg_catalog."numeric"[], $8::pg_catalog."varchar"[]) WITH ORDINALITY AS v(numero, serie, given, pcf_item, pcf_cod_produto, pcf_quantidade, pcf_tpreco_venda, pcf_codaliq, ord)
  WHERE v.given IS NOT NULL AND NOT EXISTS (SELECT 1
    FROM sys_cupom_pro AS p
    WHERE p.pcf_numero = v.given AND p.pcf_item = v.pcf_item OFFSET 0)
  ORDER BY v.ord
  RETURNING 1)
SELECT 1 / (count(*) = $9)::pg_catalog.int4
FROM stored;

-- q_check_coupons
SELECT sum(length(ROW((v.dcf_numero_cupom::pg_catalog.int4)::public.numero_cupom, v.dcf_empresa::pg_catalog.int4, (pg_catalog."varchar"(v.dcf_serie_ecf::pg_catalog."varchar", 24, false))::public.serie_ecf, v.dcf_cod_cliente::pg_catalog.int4, v.dcf_ddigitado::pg_catalog.date, v.dcf_dmovimento::pg_catalog.date, (pg_catalog."numeric"(v.dcf_cod_vendedor::pg_catalog."numeric", 393220))::public.vendedor, v.dcf_tipo_doc::pg_catalog.int4, v.dcf_usuario::pg_catalog.int4, pg_catalog."varchar"(v.dcf_obs::pg_catalog."varchar", 204, false), pg_catalog."numeric"(v.dcf_valor_entrada::pg_catalog."numeric", 983046), pg_catalog."numeric"(v.dcf_valor_desconto::pg_catalog."numeric", 983046))::text))
FROM unnest($1::text[], $2::text[], $3::text[], $4::text[], $5::text[], $6::text[], $7::text[], $8::text[], $9::text[], $10::text[], $11::text[], $12::text[]) WITH ORDINALITY AS v(dcf_numero_cupom, dcf_empresa, dcf_serie_ecf, dcf_cod_cliente, dcf_ddigitado, dcf_dmovimento, dcf_cod_vendedor, dcf_tipo_doc, dcf_usuario, dcf_obs, dcf_valor_entrada, dcf_valor_desconto, ord);

-- q_check_cancelled_coupons
SELECT sum(length(ROW((v.dcf_numero_cupom::pg_catalog.int4)::public.numero_cupom, v.dcf_empresa::pg_catalog.int4, (pg_catalog."varchar"(v.dcf_serie_ecf::pg_catalog."varchar", 24, false))::public.serie_ecf, v.dcf_cod_cliente::pg_catalog.int4, v.dcf_ddigitado::pg_catalog.date, v.dcf_dmovimento::pg_catalog.date, (pg_catalog."numeric"(v.dcf_cod_vendedor::pg_catalog."numeric", 393220))::public.vendedor, v.dcf_tipo_doc::pg_catalog.int4, v.dcf_usuario::pg_catalog.int4, pg_catalog."varchar"(v.dcf_obs::pg_catalog."varchar", 204, false), pg_catalog."numeric"(v.dcf_valor_entrada::pg_catalog."numeric", 983046), pg_catalog."numeric"(v.dcf_valor_desconto::pg_catalog."numeric", 983046), pg_catalog.bpchar(v.dcf_cancelado::pg_catalog.bpchar, 5, false))::text))
FROM unnest($1::text[], $2::text[], $3::text[], $4::text[], $5::text[], $6::text[], $7::text[], $8::text[], $9::text[], $10::text[], $11::text[], $12::text[], $13::text[]) WITH ORDINALITY AS v(dcf_numero_cupom, dcf_empresa, dcf_serie_ecf, dcf_cod_cliente, dcf_ddigitado, dcf_dmovimento, dcf_cod_vendedor, dcf_tipo_doc, dcf_usuario, dcf_obs, dcf_valor_entrada, dcf_valor_desconto, dcf_cancelado, ord);

-- q_check_items
SELECT sum(length(ROW(v.numero::pg_catalog.int4, v.serie::pg_catalog."varchar", (v.pcf_item::pg_catalog.int4)::public.positivo, v.pcf_cod_produto::pg_catalog.int8, pg_catalog."numeric"(v.pcf_quantidade::pg_catalog."numeric", 983047), pg_catalog."numeric"(v.pcf_tpreco_venda::pg_catalog."numeric", 983046), (pg_catalog."varchar"(v.pcf_codaliq::pg_catalog."varchar", 9, false))::public.aliquota)::text))
FROM unnest($1::text[], $2::text[], $3::text[], $4::text[], $5::text[], $6::text[], $7::text[]) WITH ORDINALITY AS v(numero, serie, pcf_item, pcf_cod_produto, pcf_quantidade, pcf_tpreco_venda, pcf_codaliq, ord);

-- q_reconcile
WITH k AS (SELECT v.ord, v.numero::pg_catalog.int4 AS numero, v.serie::pg_catalog."varchar" AS serie, v.data, v.liquido, v.descv, v.cancelado
  FROM unnest($2::text[], $3::text[], $4::text[], $5::text[], $6::text[], $7::text[]) WITH ORDINALITY AS v(numero, serie, data, liquido, descv, cancelado, ord)),
ig AS (SELECT v.ord, v.numero::pg_catalog.int4 AS numero, v.serie::pg_catalog."varchar" AS serie, v.item::pg_catalog.int4 AS item, v.produto, v.quantidade, v.total, v.aliq, v.grp::bigint AS grp
  FROM unnest($8::text[], $9::text[], $10::text[], $11::text[], $12::text[], $13::text[], $14::text[], $15::text[]) WITH ORDINALITY AS v(numero, serie, item, produto, quantidade, total, aliq, grp, ord)),
g AS (SELECT ig.numero, ig.serie, ig.grp
  FROM ig
  WHERE ig.ord = ig.grp),
gd AS (SELECT g.grp, c.dcf_numero, c.dcf_cancelado IS NULL AS open
  FROM g
  CROSS JOIN LATERAL (SELECT c.dcf_numero, c.dcf_cancelado
    FROM sys_cupom_doc AS c
    WHERE c.dcf_numero_cupom = g.numero AND c.dcf_serie_ecf = g.serie OFFSET 0) AS c),
s AS (SELECT gd.grp, p.*
  FROM gd
  CROSS JOIN LATERAL (SELECT p.pcf_numero, p.pcf_item, p.pcf_cod_produto, p.pcf_quantidade, p.pcf_tpreco_venda, p.pcf_codaliq
    FROM sys_cupom_pro AS p
    WHERE p.pcf_numero = gd.dcf_numero OFFSET 0) AS p)
SELECT '0', k.ord::text, c.dcf_numero::text, k.numero::text, k.serie::text, (EXISTS (SELECT
    FROM sys_cupom_pro AS p
    WHERE p.pcf_numero = c.dcf_numero))::text, CASE WHEN k.data::date IS DISTINCT FROM c.dcf_ddigitado THEN '=' || coalesce(c.dcf_ddigitado::text, '') END, CASE WHEN k.data::date IS DISTINCT FROM c.dcf_dmovimento THEN '=' || coalesce(c.dcf_dmovimento::text, '') END, CASE WHEN k.liquido::numeric(15,2) IS DISTINCT FROM c.dcf_valor_entrada THEN '=' || coalesce(c.dcf_valor_entrada::text, '') END, CASE WHEN k.descv::numeric(15,2) IS DISTINCT FROM c.dcf_valor_desconto THEN '=' || coalesce(c.dcf_valor_desconto::text, '') END, CASE WHEN $1::integer IS DISTINCT FROM c.dcf_empresa THEN '=' || coalesce(c.dcf_empresa::text, '') END, CASE WHEN k.cancelado::boolean IS DISTINCT FROM (c.dcf_cancelado IS NOT NULL) THEN '=' || coalesce(c.dcf_cancelado::text, '') END
FROM k
LEFT JOIN LATERAL (SELECT *
  FROM sys_cupom_doc AS c
  WHERE c.dcf_numero_cupom = k.numero AND c.dcf_serie_ecf = k.serie OFFSET 0) AS c ON true
UNION ALL
SELECT '1', ig.ord::text, s.pcf_numero::text, s.pcf_item::text, ig.grp::text, NULL, CASE WHEN ig.produto::bigint IS DISTINCT FROM s.pcf_cod_produto THEN '=' || coalesce(s.pcf_cod_produto::text, '') END, CASE WHEN ig.quantidade::numeric(15,3) IS DISTINCT FROM s.pcf_quantidade THEN '=' || coalesce(s.pcf_quantidade::text, '') END, CASE WHEN ig.total::numeric(15,2) IS DISTINCT FROM s.pcf_tpreco_venda THEN '=' || coalesce(s.pcf_tpreco_venda::text, '') END, CASE WHEN ig.aliq::pg_catalog."varchar" IS DISTINCT FROM s.pcf_codaliq THEN '=' || coalesce(s.pcf_codaliq::text, '') END, NULL, NULL
FROM ig
LEFT JOIN s ON s.grp = ig.grp AND s.pcf_item = ig.item
UNION ALL
SELECT '2', g.grp::text, coalesce(n.all_rows, 0)::text, coalesce(n.open_rows, 0)::text, g.numero::text, g.serie::text, NULL, NULL, NULL, NULL, NULL, NULL
FROM g
LEFT JOIN (SELECT gd.grp, count(*) AS all_rows, count(*) FILTER (WHERE gd.open) AS open_rows
  FROM gd
  GROUP BY gd.grp) AS n ON n.grp = g.grp
UNION ALL
SELECT '3', s.grp::text, s.pcf_numero::text, s.pcf_item::text, NULL, NULL, '=' || coalesce(s.pcf_cod_produto::text, ''), '=' || coalesce(s.pcf_quantidade::text, ''), '=' || coalesce(s.pcf_tpreco_venda::text, ''), '=' || coalesce(s.pcf_codaliq::text, ''), NULL, NULL
FROM s
WHERE NOT EXISTS (SELECT
  FROM ig
  WHERE ig.grp = s.grp AND ig.item = s.pcf_item);

-- q_reconcile_span
SELECT c.dcf_numero::text, c.dcf_numero_cupom::text, c.dcf_ddigitado::text, c.dcf_dmovimento::text, c.dcf_valor_entrada::text, c.dcf_valor_desconto::text, c.dcf_empresa::text, c.dcf_cancelado::text
FROM unnest($6::pg_catalog.int4[], $7::pg_catalog.int4[]) AS g(after, before)
CROSS JOIN LATERAL (SELECT *
  FROM sys_cupom_doc AS c
  WHERE c.dcf_serie_ecf = $1::pg_catalog."varchar" AND c.dcf_numero_cupom > g.after AND c.dcf_numero_cupom < g.before AND c.dcf_numero_cupom BETWEEN $2::pg_catalog.int4 AND $3::pg_catalog.int4 AND c.dcf_dmovimento >= $4::date::pg_catalog.date AND c.dcf_dmovimento < ($5::date + 1)::pg_catalog.date OFFSET 0) AS c
WHERE c.dcf_numero_cupom::text <> ALL ($8::text[])
ORDER BY c.dcf_numero_cupom, c.dcf_numero;

-- q_reconcile_items_of
SELECT c.dcf_numero_cupom::text, p.pcf_numero::text, p.pcf_item::text, p.pcf_cod_produto::text, p.pcf_quantidade::text, p.pcf_tpreco_venda::text, p.pcf_codaliq::text
FROM unnest($2::pg_catalog.int4[]) AS n(numero)
CROSS JOIN LATERAL (SELECT c.dcf_numero, c.dcf_numero_cupom
  FROM sys_cupom_doc AS c
  WHERE c.dcf_numero_cupom = n.numero AND c.dcf_serie_ecf = $1::pg_catalog."varchar" OFFSET 0) AS c
CROSS JOIN LATERAL (SELECT *
  FROM sys_cupom_pro AS p
  WHERE p.pcf_numero = c.dcf_numero OFFSET 0) AS p
ORDER BY c.dcf_numero_cupom, p.pcf_numero, p.pcf_item;

