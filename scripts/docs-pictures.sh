#!/usr/bin/env bash
# Makes every picture of docs/ from a fresh demo, so that none shows an older window: builds what
# the demo needs, makes the demo in a folder of its own (removed at the end) and takes each
# picture the README shows through scripts/demo.sh, with the demo's service running.
#   bash scripts/docs-pictures.sh
# CRIVEX_MEMO_PORT: the service's port (default: the first free one from 18081).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

port="${CRIVEX_MEMO_PORT:-}"
if [ -z "$port" ]; then
  for candidate in $(seq 18081 18181); do
    if ! (exec 3<> "/dev/tcp/127.0.0.1/$candidate") 2> /dev/null; then port=$candidate; break; fi
  done
fi
export CRIVEX_MEMO_PORT="$port" CRIVEX_DEMO_DIR="$work/demo" CRIVEX_MEMO_STORE="$work/memo-store"
unset CRIVEX_DEMO_WEB CRIVEX_DEMO_TLS
echo "Demonstração nova em $CRIVEX_DEMO_DIR, serviço na porta $port; as imagens vão para $repo/docs/"

# name, then the zel-host flags that open the window it shows
pictures=(
  "order-list.png"
  "analysis.png --analyse dividido --page 2"
  "exposure.png --analyse dividido"
  "queue.png --analyse dividido --queue"
  "past-decisions.png --analyse dividido --page 7"
  "supervision.png --analyse dividido --supervision"
)
for entry in "${pictures[@]}"; do
  read -r -a words <<< "$entry"
  name=${words[0]}
  if ! bash "$repo/scripts/demo.sh" "${words[@]:1}" --screenshot "$repo/docs/$name" > "$work/run.log" 2>&1; then
    cat "$work/run.log" >&2
    echo "docs/$name não foi feita." >&2
    exit 1
  fi
  echo "docs/$name"
  # The first run built the programs; the others use them.
  export CRIVEX_BIN_DIR="${CRIVEX_BIN_DIR:-$repo/build/bin}"
done
