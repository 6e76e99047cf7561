#!/usr/bin/env bash
# The main job on a private, throwaway PostgreSQL: installs what is missing, builds, starts a
# server holding the back-office tables (password vorim82, the settings' default), lays out
# demo/app with both programs, a TarveloMFD.ini pointing at that server and a generated MFD.txt,
# then starts the window when a display is available, otherwise makes a dry run of the console,
# runs it twice (the first does what the dry run foresaw, the second inserts nothing) and shows
# a few rows. The server is stopped at the end.
#   DEMO_LINES=N   lines of the generated MFD.txt (default 20000)
#   DEMO_SEED=N    its seed (default 2024)
#   BUILD_DIR=DIR  build folder (default build)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

lines=${DEMO_LINES:-20000}
seed=${DEMO_SEED:-2024}
build=${BUILD_DIR:-build}
demo=$PWD/demo
password=vorim82

say() { printf '\n== %s\n' "$*" >&2; }

say "Installing what is missing"
bash scripts/setup.sh

say "Building in $build/"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target tarvelo-sync mfd-gen default_settings_file
window=""
if cmake --build "$build" --target help | grep -q '^TarveloMFD:'; then
  if cmake --build "$build" --target TarveloMFD; then
    window=$build/bin/TarveloMFD
  else
    echo "demo: the window program did not build; going on with the console" >&2
  fi
fi

say "Starting a private PostgreSQL in demo/pg"
if [ -d "$demo/pg/data" ]; then bash scripts/pg-private.sh kill "$demo/pg"; fi
rm -rf "$demo"
mkdir -p "$demo/app"
port=$(TARVELO_PG_PASSWORD=$password bash scripts/pg-private.sh start "$demo/pg")
stop_server() {
  bash scripts/pg-private.sh stop "$demo/pg" || true
  echo "demo: server stopped; demo/ can be removed" >&2
}
trap stop_server EXIT
echo "server on 127.0.0.1:$port, database SYS_DADOS, user postgres" >&2

say "Laying out demo/app"
cp "$build/bin/tarvelo-sync" "$demo/app/"
if [ -n "$window" ]; then cp "$window" "$demo/app/"; fi
sed "s/^port=.*/port=$port/" "$build/bin/TarveloMFD.ini" >"$demo/app/TarveloMFD.ini"
chmod 600 "$demo/app/TarveloMFD.ini"
"$build/bin/mfd-gen" --seed "$seed" --lines "$lines" --output "$demo/app/MFD.txt"
ls -l "$demo/app" >&2

if [ -n "${DISPLAY:-}" ] && [ -n "$window" ]; then
  say "Starting the window: connect, type a company code (e.g. 1) and click Sincronizar"
  "$demo/app/TarveloMFD" || true
  exit 0
fi

# The password comes from the settings file, not from a variable of this shell.
unset PGPASSWORD
sync_run() {
  local n=$1 start end
  say "Console run $n: demo/app/tarvelo-sync --empresa 1 --report report-$n.json > demo/app/sync-$n.log"
  start=$(date +%s.%N)
  (cd "$demo/app" && ./tarvelo-sync --empresa 1 --report "report-$n.json" >"sync-$n.log")
  end=$(date +%s.%N)
  echo "run $n: $(wc -l <"$demo/app/MFD.txt") lines of MFD.txt, $(wc -l <"$demo/app/sync-$n.log")" \
    "log lines, $(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", e - s }') seconds" >&2
}
say "Dry run: demo/app/tarvelo-sync --empresa 1 --dry-run --report report-dry.json > demo/app/sync-dry.log"
(cd "$demo/app" && ./tarvelo-sync --empresa 1 --dry-run --report report-dry.json >sync-dry.log)
sync_run 1
if cmp -s "$demo/app/sync-dry.log" "$demo/app/sync-1.log"; then
  echo "the dry run's log is the first run's" >&2
else
  echo "demo: the dry run's log differs from the first run's" >&2
fi
head -3 "$demo/app/sync-1.log" >&2
cat "$demo/app/report-1.json" >&2
sync_run 2

say "A few rows of the back office"
export PGPASSWORD=$password
psql_demo() { psql -X -P pager=off -h 127.0.0.1 -p "$port" -U postgres -d SYS_DADOS "$@"; }
psql_demo -c "SELECT count(*) AS cupons, count(dcf_cancelado) AS cancelados,
                     sum(dcf_valor_entrada) AS total,
                     (SELECT count(*) FROM sys_cupom_pro) AS itens FROM sys_cupom_doc"
psql_demo -c "SELECT dcf_numero, dcf_numero_cupom, dcf_serie_ecf, dcf_ddigitado, dcf_empresa,
                     dcf_valor_entrada, dcf_valor_desconto, dcf_cancelado
              FROM sys_cupom_doc ORDER BY dcf_numero LIMIT 5"
psql_demo -c "SELECT pcf_numero, pcf_item, pcf_cod_produto, pcf_quantidade, pcf_tpreco_venda,
                     pcf_codaliq FROM sys_cupom_pro ORDER BY pcf_id LIMIT 8"
