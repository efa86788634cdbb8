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
# intercept_tls_get_addr=0: GCC 12's runtime takes some dynamic TLS blocks of libraries loaded
# later (the plug-in's) for an old glibc's block header, and its leak checker then crashes at
# exit reading a wrong address ("Tracer caught signal 11"), with no leak found.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0:intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)"
