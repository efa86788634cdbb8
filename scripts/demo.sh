#!/usr/bin/env bash
# Builds everything and runs the demo: the demo databases (made once under demo/), the memo
# service on loopback (with CRIVEX_DEMO_WEB=1 the multi-tier server, which serves the memos too),
# and zel-host with the plug-in showing the orders of the default branch.
# Without a display the host runs offscreen and saves a picture of its window instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

demo_dir="${CRIVEX_DEMO_DIR:-$PWD/demo}"
service_port="${CRIVEX_MEMO_PORT:-8081}"
# CRIVEX_DEMO_TLS=1: the service speaks HTTPS only, with a certificate for 127.0.0.1 from an
# authority of the demo's own (made once under demo/tls/), which the demo's ini names.
tls_flags=()
ca_flags=()
curl_ca=()
if [ "${CRIVEX_DEMO_TLS:-0}" = 1 ]; then
  bash scripts/demo-certificate.sh "$demo_dir/tls"
  tls_flags=(--tls-cert "$demo_dir/tls/server.crt" --tls-key "$demo_dir/tls/server.key")
  ca_flags=(--ca-file "$demo_dir/tls/ca.crt")
  curl_ca=(--cacert "$demo_dir/tls/ca.crt")
  service_url="https://127.0.0.1:$service_port"
else
  service_url="http://127.0.0.1:$service_port"
fi
# CRIVEX_DEMO_WEB=1: the multi-tier way. One zel-webserver serves the databases and the memos,
# and the demo's ini points URLBase at it with WebServerActive=1.
web="${CRIVEX_DEMO_WEB:-0}"
# In web mode the analyst logs in with this name and password, which the server checks against
# its users file (the demo's databases grant their tables to the demo's analysts).
demo_user="${CRIVEX_DEMO_USER:-MARCIA.CREDITO}"
demo_password="${CRIVEX_DEMO_PASSWORD:-crivex-demo}"
# Memos live apart from the databases' folder: the server refuses a memo storage inside it.
memo_store="${CRIVEX_MEMO_STORE:-$demo_dir-memo-store}"
mkdir -p "$demo_dir"

# --- the demo databases and the host folder ---------------------------------------------------
# The support database is written last, so its absence marks a missing or half-made demo; a
# demo made for the other way is made again.
ini="$demo_dir/host/ZEL.ini"
if [ "$web" = 1 ]; then web_flag=(--web); want_active=1; else web_flag=(); want_active=0; fi
if [ ! -f "$demo_dir/support.fdb" ] || [ ! -f "$ini" ] || ! grep -q "^WebServerActive=$want_active" "$ini" \
   || ! grep -qx "URLBase=$service_url" "$ini"; then
  build/bin/crivex-demo --out "$demo_dir" --replace --url-base "$service_url" "${web_flag[@]}" "${ca_flags[@]}"
fi
echo "Bancos de demonstração: $demo_dir (banco principal $demo_dir/VORMEK.fdb, pasta do host $demo_dir/host)"

# --- the service on loopback (zel-memo, or zel-webserver in web mode), stopped at the end -----
service_out="$demo_dir/service.out"
service_log="$demo_dir/service.log"
: > "$service_out"
if [ "$web" = 1 ]; then
  allow=()
  for database in "$demo_dir"/*.fdb; do allow+=(--allow "$database"); done
  users="$demo_dir/web-users"
  for analyst in MARCIA.CREDITO ROBERTO.CREDITO LUCIANA.FINANCEIRO; do
    printf '%s\n%s\n' "$demo_password" "$demo_password" |
      build/bin/zel-webserver --users "$users" --add-user "$analyst" > /dev/null
  done
  build/bin/zel-webserver --bind 127.0.0.1 --port "$service_port" --memo-storage "$memo_store" \
    --users "$users" "${allow[@]}" "${tls_flags[@]}" > "$service_out" 2> "$service_log" &
else
  build/bin/zel-memo --bind 127.0.0.1 --port "$service_port" --storage "$memo_store" "${tls_flags[@]}" \
    > "$service_out" 2> "$service_log" &
fi
service_pid=$!
trap 'kill -TERM "$service_pid" 2>/dev/null || true; wait "$service_pid" 2>/dev/null || true' EXIT
# Ctrl-C or a TERM sent to the script itself end it through the EXIT trap, so the service goes
# too (a background job of a script ignores Ctrl-C; zel-host and crivex-demo end on it).
trap 'exit 130' INT
trap 'exit 143' TERM
for _ in $(seq 1 100); do
  grep -q '^listening on ' "$service_out" && break
  if ! kill -0 "$service_pid" 2>/dev/null; then
    echo "O serviço não iniciou:" >&2
    cat "$service_log" >&2
    exit 1
  fi
  sleep 0.1
done
if ! grep -q '^listening on ' "$service_out"; then
  echo "O serviço não respondeu a tempo (log: $service_log)" >&2
  exit 1
fi
# A storage without memos gets the demo's own (crivex-demo wrote them to demo-memos/).
if [ -d "$demo_dir/demo-memos" ] && ! find "$memo_store" -name '*.rtf' 2>/dev/null | grep -q .; then
  memo_path=$(cat "$demo_dir/demo-memos/path")
  for memo in "$demo_dir"/demo-memos/*.rtf; do
    curl -sS --fail --noproxy '*' --max-time 30 -o /dev/null "${curl_ca[@]}" \
      --data-urlencode "path=$memo_path" --data-urlencode "cnpj=$(basename "$memo" .rtf)" \
      --data-urlencode "memo@$memo" "$service_url/rizividizaravire.exe/setmemo"
  done
fi
if [ "$web" = 1 ]; then
  echo "Servidor multicamadas e de memos: $service_url (log: $service_log)"
else
  echo "Serviço de memos: $service_url (log: $service_log)"
fi

# --- the host with the plug-in -----------------------------------------------------------------
# The embedded engine checks no password; a real server's comes from ZEL_PASSWORD, the web
# server's is the demo analyst's.
host_user=()
if [ "$web" = 1 ]; then
  export ZEL_PASSWORD="$demo_password"
  host_user=(--user "$demo_user")
else
  export ZEL_PASSWORD="${ZEL_PASSWORD:-}"
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  build/bin/zel-host --host-dir "$demo_dir/host" "${host_user[@]}" --open
else
  picture="$demo_dir/order-list.png"
  QT_QPA_PLATFORM=offscreen build/bin/zel-host --host-dir "$demo_dir/host" "${host_user[@]}" --screenshot "$picture"
  echo "Sem tela: a janela do plug-in foi salva em $picture"
fi
