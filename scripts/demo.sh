#!/usr/bin/env bash
# Builds everything and runs the demo: the demo databases are made once under demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
demo_dir="${CRIVEX_DEMO_DIR:-$PWD/demo}"
if [ -x build/bin/crivex-demo ]; then
  if [ ! -f "$demo_dir/support.fdb" ]; then
    build/bin/crivex-demo --out "$demo_dir"
  fi
  echo "Demo databases: $demo_dir (host folder: $demo_dir/host)"
fi

# --- memo service for the demo (zel-memo) -----------------------------------------------------
# Listens on loopback only and stops when this script ends. The host's ini must name it as its
# URLBase: crivex-demo --url-base "http://127.0.0.1:$memo_port" (CRIVEX_MEMO_PORT, default 8081).
memo_port="${CRIVEX_MEMO_PORT:-8081}"
mkdir -p "$demo_dir"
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
# --- end of the memo service block ------------------------------------------------------------
