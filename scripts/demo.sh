#!/usr/bin/env bash
# Builds everything and runs the demo: the memo service on loopback, the demo databases (made
# once under demo/), and zel-host with the plug-in showing the orders of the default branch.
# Without a display the host runs offscreen and saves a picture of its window instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

demo_dir="${CRIVEX_DEMO_DIR:-$PWD/demo}"
memo_port="${CRIVEX_MEMO_PORT:-8081}"
mkdir -p "$demo_dir"

# --- the memo service (zel-memo), loopback only, stopped when this script ends ---------------
memo_out="$demo_dir/zel-memo.out"
memo_log="$demo_dir/zel-memo.log"
: > "$memo_out"
build/bin/zel-memo --bind 127.0.0.1 --port "$memo_port" --storage "$demo_dir/memo-store" \
  > "$memo_out" 2> "$memo_log" &
memo_pid=$!
trap 'kill -TERM "$memo_pid" 2>/dev/null || true; wait "$memo_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  grep -q '^listening on ' "$memo_out" && break
  if ! kill -0 "$memo_pid" 2>/dev/null; then
    echo "O serviço de memos não iniciou:" >&2
    cat "$memo_log" >&2
    exit 1
  fi
  sleep 0.1
done
memo_url="$(sed -n 's/^listening on //p' "$memo_out")"
if [ -z "$memo_url" ]; then
  echo "O serviço de memos não respondeu a tempo (log: $memo_log)" >&2
  exit 1
fi
echo "Serviço de memos: $memo_url (log: $memo_log)"

# --- the demo databases and the host folder ---------------------------------------------------
# The support database is written last, so its absence marks a missing or half-made demo.
if [ ! -f "$demo_dir/support.fdb" ] || [ ! -f "$demo_dir/host/ZEL.ini" ]; then
  build/bin/crivex-demo --out "$demo_dir" --replace --url-base "http://127.0.0.1:$memo_port"
fi
echo "Bancos de demonstração: $demo_dir (banco principal $demo_dir/VORMEK.fdb, pasta do host $demo_dir/host)"

# --- the host with the plug-in -----------------------------------------------------------------
# The embedded engine checks no password; a real server's comes from ZEL_PASSWORD.
export ZEL_PASSWORD="${ZEL_PASSWORD:-}"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  build/bin/zel-host --host-dir "$demo_dir/host" --open
else
  picture="$demo_dir/order-list.png"
  QT_QPA_PLATFORM=offscreen build/bin/zel-host --host-dir "$demo_dir/host" --screenshot "$picture"
  echo "Sem tela: a janela do plug-in foi salva em $picture"
fi
