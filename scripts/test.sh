#!/usr/bin/env bash
# Builds everything and runs every test.
# With --sanitize, builds with the address and undefined-behaviour sanitizers in build-sanitize/
# and runs every test there; any sanitizer report fails the test that caused it.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" != "--sanitize" ]; then
  bash scripts/build.sh
  ctest --test-dir build --output-on-failure -j"$(nproc)"
  exit
fi

bash scripts/install-deps.sh
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCRIVEX_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$(nproc)"
# The programs the tests start inherit these, so the servers are checked too.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)"
