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
