#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ (clang's libFuzzer with the address and undefined-behaviour
# sanitizers) in build-fuzz/ and runs every target for SECONDS (default 60), all at the same
# time, each on its seeds from fuzz/corpus/<target> plus what earlier runs kept. Target names
# after SECONDS (packet, filter, ...) run only those.
# Ends with status 0 only when no target found a crash, a hang, a leak or a sanitizer report;
# what a target found is in build-fuzz/findings/, its output in build-fuzz/logs/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
bash scripts/install-deps.sh --fuzz

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCRIVEX_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzzers

mkdir -p build-fuzz/logs build-fuzz/findings
targets=("${@:2}")
if [ ${#targets[@]} -eq 0 ]; then
  for seeds in fuzz/corpus/*/; do targets+=("$(basename "$seeds")"); done
fi

pids=()
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t"
  rm -f "build-fuzz/findings/$t-"*
  # One worker process per target that goes on after a finding, so that one run reports them
  # all. -timeout: an input that runs this long is a hang; -rss_limit_mb: so is memory (and one
  # allocation) beyond it.
  build-fuzz/fuzz/fuzz_"$t" "build-fuzz/corpus/$t" "fuzz/corpus/$t" \
    -fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=512 \
    -artifact_prefix="build-fuzz/findings/$t-" > "build-fuzz/logs/$t.log" 2>&1 &
  pids+=($!)
done

status=0
printf '%-10s %-7s %12s %7s %7s %7s %20s\n' target result runs cov ft corpus oom/timeout/crash
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  log="build-fuzz/logs/$t.log"
  result=ok
  wait "${pids[$i]}" || result=FALHOU
  # The last progress line: "#RUNS: cov: N ft: N corp: N exec/s N oom/timeout/crash: A/B/C ...".
  last="$(grep -E '^#[0-9]+: cov:' "$log" | tail -1 || true)"
  runs="$(sed -E 's/^#([0-9]+):.*/\1/' <<< "$last")"
  cov="$(sed -E 's/.* cov: ([0-9]+).*/\1/' <<< "$last")"
  ft="$(sed -E 's/.* ft: ([0-9]+).*/\1/' <<< "$last")"
  corp="$(sed -E 's/.* corp: ([0-9]+).*/\1/' <<< "$last")"
  found="$(sed -E 's/.*oom\/timeout\/crash: ([0-9\/]+).*/\1/' <<< "$last")"
  if compgen -G "build-fuzz/findings/$t-*" > /dev/null || [ "${found:-0/0/0}" != 0/0/0 ]; then
    result=ACHOU
  fi
  [ "$result" = ok ] || status=1
  printf '%-10s %-7s %12s %7s %7s %7s %20s\n' "$t" "$result" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "${found:-?}"
done
if [ "$status" -ne 0 ]; then
  echo "Achados em build-fuzz/findings/ (a saída de cada alvo em build-fuzz/logs/)." >&2
fi
exit "$status"
