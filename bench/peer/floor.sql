-- The floor of an inserting run: exactly the rows a console run stored, keys and all, loaded by
-- one COPY a table into fresh tables. Run by psql in the folder of the rows that
-- bench/peer/floor.sh took from that run:
--   psql -X -q --single-transaction -v ON_ERROR_STOP=1 -f bench/peer/floor.sql
-- The coupons go first, as the items' foreign key needs them.
\copy sys_cupom_doc FROM 'coupons.copy'
\copy sys_cupom_pro FROM 'items.copy'
