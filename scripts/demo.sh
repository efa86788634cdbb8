#!/usr/bin/env bash
# Builds what the demo needs and runs it: the demo databases (made once under demo/), the memo
# service on loopback (with CRIVEX_DEMO_WEB=1 the multi-tier server, which serves the memos too),
# and zel-host with the plug-in showing the orders of the default branch.
#
#   bash scripts/demo.sh                 the host on the display; without one, a picture of it
#   bash scripts/demo.sh ZEL-HOST-FLAGS  zel-host with those flags (--analyse dividido --page 2
#                                        --screenshot FILE ...) while the service runs; with
#                                        --screenshot it needs no display
#   bash scripts/demo.sh --serve         only the service, until Ctrl-C, for zel-host run by hand
#
# CRIVEX_BIN_DIR: take the programs from that folder and build nothing (the tests run the script
# so, on the build they made).
set -euo pipefail
caller_dir=$PWD
repo=$(cd "$(dirname "$0")/.." && pwd)

serve_only=0
host_flags=()
if [ "${1:-}" = --serve ]; then
  serve_only=1
  shift
  if [ $# -gt 0 ]; then
    echo "demo.sh: --serve não aceita outros argumentos ($*)" >&2
    exit 2
  fi
fi
host_flags=("$@")

# --- the settings -----------------------------------------------------------------------------
demo_dir="${CRIVEX_DEMO_DIR:-$repo/demo}"
case "$demo_dir" in /*) ;; *) demo_dir="$caller_dir/$demo_dir" ;; esac
service_port="${CRIVEX_MEMO_PORT:-8081}"
case "$service_port" in
  '' | *[!0-9]*) echo "CRIVEX_MEMO_PORT deve ser um número de porta (foi \"$service_port\")." >&2; exit 2 ;;
esac
# CRIVEX_DEMO_TLS=1: the service speaks HTTPS only, with a certificate for 127.0.0.1 from an
# authority of the demo's own (made once under demo/tls/), which the demo's ini names.
tls="${CRIVEX_DEMO_TLS:-0}"
if [ "$tls" = 1 ]; then scheme=https; else scheme=http; fi
service_url="$scheme://127.0.0.1:$service_port"
# CRIVEX_DEMO_WEB=1: the multi-tier way. One zel-webserver serves the databases and the memos,
# and the demo's ini points URLBase at it with WebServerActive=1.
web="${CRIVEX_DEMO_WEB:-0}"
case "$web" in
  0 | 1) ;;
  *) echo "CRIVEX_DEMO_WEB deve ser 0 ou 1 (foi \"$web\")." >&2; exit 2 ;;
esac
mkdir -p "$demo_dir"
demo_dir=$(cd "$demo_dir" && pwd)
# In web mode the analyst logs in with this name and password, which the server checks against
# its users file (the demo's databases grant their tables to the demo's analysts).
demo_user="${CRIVEX_DEMO_USER:-MARCIA.CREDITO}"
demo_password="${CRIVEX_DEMO_PASSWORD:-crivex-demo}"
# Memos live apart from the databases' folder: the server refuses a memo storage inside it.
memo_store="${CRIVEX_MEMO_STORE:-$demo_dir-memo-store}"
case "$memo_store" in /*) ;; *) memo_store="$caller_dir/$memo_store" ;; esac

# One run per demo folder: a second one would make the demo again under the first one's feet and
# empty its service's logs. The lock stays with the host and the service while they run.
exec 9> "$demo_dir/.demo.lock"
if ! flock -n 9; then
  echo "A demonstração em $demo_dir já está aberta por outro scripts/demo.sh; feche-o antes (ou use outra pasta em CRIVEX_DEMO_DIR)." >&2
  exit 1
fi

tls_flags=()
ca_flags=()
curl_ca=()
if [ "$tls" = 1 ]; then
  bash "$repo/scripts/demo-certificate.sh" "$demo_dir/tls"
  tls_flags=(--tls-cert "$demo_dir/tls/server.crt" --tls-key "$demo_dir/tls/server.key")
  ca_flags=(--ca-file "$demo_dir/tls/ca.crt")
  curl_ca=(--cacert "$demo_dir/tls/ca.crt")
fi

# --- the programs -----------------------------------------------------------------------------
# The build's "[ NN%]" lines, shown once per quarter. The first line of real work (a compile or a
# link) announces the build, so a run with nothing to build says nothing of compiling.
build_progress() {
  local line percent shown=-1 building=0
  while IFS= read -r line; do
    if [ "$building" = 0 ] && [[ $line =~ (Building|Linking) ]]; then
      building=1
      echo "Compilando zel-host, o plug-in, zel-memo, zel-webserver e crivex-demo (registro: $build_log)"
    fi
    [ "$building" = 1 ] || continue
    [[ $line =~ ^\[\ *([0-9]+)%\] ]] || continue
    percent=${BASH_REMATCH[1]}
    if ((percent / 25 > shown)); then
      shown=$((percent / 25))
      echo "  $percent%"
    fi
  done
}
if [ -n "${CRIVEX_BIN_DIR:-}" ]; then
  bin=$(cd "$caller_dir" && cd "$CRIVEX_BIN_DIR" && pwd)
else
  bin="$repo/build/bin"
  bash "$repo/scripts/install-deps.sh"
  # Only the programs of the demo (the tests are built by scripts/test.sh); the build's own lines
  # go to a log, a few steps of progress to the terminal.
  build_log="$repo/build/demo-build.log"
  mkdir -p "$repo/build"
  # CMAKE_BUILD_PARALLEL_LEVEL, when set, chooses the number of jobs (cmake reads it itself).
  if [ -n "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ]; then build_jobs=(); else build_jobs=(-j"$(nproc)"); fi
  # Two demos of one repository (in other folders) take turns to build.
  exec 8> "$repo/build/.demo-build.lock"
  flock 8
  # In the foreground, so that Ctrl-C stops the compilers too.
  if ! { cmake -S "$repo" -B "$repo/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
    cmake --build "$repo/build" "${build_jobs[@]}" --target zel-host crivex zel-memo zel-webserver crivex-demo; } 2>&1 |
    tee "$build_log" | build_progress; then
    echo "A compilação falhou. As primeiras linhas de erro:" >&2
    grep -m 5 -E 'error|Error|erro' "$build_log" >&2 || tail -5 "$build_log" >&2
    echo "Registro completo: $build_log" >&2
    exit 1
  fi
  exec 8>&-
  if grep -qE 'Building|Linking' "$build_log"; then echo "  pronto"; fi
fi

# --- the demo databases and the host folder ---------------------------------------------------
# The support database is written last, so its absence marks a missing or half-made demo; a
# demo made for the other way is made again.
ini="$demo_dir/host/ZEL.ini"
if [ "$web" = 1 ]; then web_flag=(--web); else web_flag=(); fi
# A demo made with the other scheme (CRIVEX_DEMO_TLS) is made again too: its ini must name the
# authority, or not.
if [ ! -f "$demo_dir/support.fdb" ] || [ ! -f "$ini" ] || ! grep -q "^WebServerActive=$web\$" "$ini" \
   || ! grep -q "^URLBase=$scheme://" "$ini"; then
  echo "Criando os bancos de demonstração (o que foi criado: $demo_dir/demo.txt)"
  "$bin/crivex-demo" --out "$demo_dir" --replace --url-base "$service_url" "${web_flag[@]}" "${ca_flags[@]}" \
    > "$demo_dir/demo.txt"
elif ! grep -qxF "URLBase=$service_url" "$ini"; then
  # The port changed since the demo was made: the ini follows, or every memo (and in web mode
  # every query) would go to the old one.
  sed -i "s|^URLBase=.*|URLBase=$service_url|" "$ini"
  echo "O ZEL.ini da demonstração agora aponta para $service_url (CRIVEX_MEMO_PORT)"
fi
echo "Bancos de demonstração: $demo_dir (banco principal $demo_dir/VORMEK.fdb, pasta do host $demo_dir/host)"
examples=$(sed -n '/^\[Exemplos\]/,/^\[/{/=/s/=.*//p}' "$ini" | paste -sd, - | sed 's/,/, /g')
[ -z "$examples" ] || echo "Pedidos de exemplo (zel-host --analyse NOME): $examples"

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
      "$bin/zel-webserver" --users "$users" --add-user "$analyst" > /dev/null
  done
  "$bin/zel-webserver" --bind 127.0.0.1 --port "$service_port" --memo-storage "$memo_store" \
    --users "$users" "${allow[@]}" "${tls_flags[@]}" > "$service_out" 2> "$service_log" &
else
  "$bin/zel-memo" --bind 127.0.0.1 --port "$service_port" --storage "$memo_store" "${tls_flags[@]}" \
    > "$service_out" 2> "$service_log" &
fi
service_pid=$!
host_pid=
stop_all() {
  if [ -n "$host_pid" ]; then
    kill -TERM "$host_pid" 2>/dev/null || true
    wait "$host_pid" 2>/dev/null || true
  fi
  kill -TERM "$service_pid" 2>/dev/null || true
  wait "$service_pid" 2>/dev/null || true
}
trap stop_all EXIT
# Ctrl-C or a TERM sent to the script end it through the EXIT trap, so the host and the service
# go too. The host runs in the background for that: bash runs no trap while it waits for a
# command in the foreground.
trap 'exit 130' INT
trap 'exit 143' TERM
for _ in $(seq 1 100); do
  grep -q '^listening on ' "$service_out" && break
  if ! kill -0 "$service_pid" 2>/dev/null; then
    echo "O serviço não iniciou na porta $service_port:" >&2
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
if [ "$serve_only" = 1 ]; then
  echo "Rodando até Ctrl-C. Em outro terminal, por exemplo:"
  # The web server's password is the demo analyst's; the embedded engine checks none, and a
  # password of the caller's own is not echoed.
  hint=()
  if [ "$web" = 1 ]; then hint=("ZEL_PASSWORD=$(printf %q "$demo_password")"); fi
  hint+=("$(printf %q "$bin/zel-host")" --host-dir "$(printf %q "$demo_dir/host")")
  for word in "${host_user[@]}"; do hint+=("$(printf %q "$word")"); done
  hint+=(--open)
  echo "  ${hint[*]}"
  wait "$service_pid" || true
  exit 0
fi
picture=
if [ ${#host_flags[@]} -eq 0 ]; then
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    host_flags=(--open)
  else
    picture="$demo_dir/order-list.png"
    host_flags=(--screenshot "$picture")
  fi
fi
# A picture or a credit sheet needs no display.
for flag in "${host_flags[@]}"; do
  case "$flag" in --screenshot | --screenshot=* | --pdf | --pdf=*) export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" ;; esac
done
# From the caller's folder, so that the flags' relative paths are the caller's.
(cd "$caller_dir" && exec "$bin/zel-host" --host-dir "$demo_dir/host" "${host_user[@]}" "${host_flags[@]}") &
host_pid=$!
host_status=0
wait "$host_pid" || host_status=$?
host_pid=
if [ "$host_status" -eq 0 ] && [ -n "$picture" ]; then
  echo "Sem tela: a janela do plug-in foi salva em $picture"
fi
exit "$host_status"
