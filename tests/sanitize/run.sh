#!/usr/bin/env bash
# Builds the engine tests with AddressSanitizer and UndefinedBehaviorSanitizer in their own folder and
# runs the whole suite in one shard per core; the first report of either stops its shard and fails.
# The build folder is $LORVA_SANITIZE_BUILD, else build-sanitize in the repository.
set -euo pipefail

here="$(cd "$(dirname "$0")/../.." && pwd)"
build="${LORVA_SANITIZE_BUILD:-$here/build-sanitize}"
jobs="${JOBS:-$(nproc)}"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLORVA_WERROR=ON \
  -DLORVA_SANITIZE=ON -DLORVA_JEMALLOC=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target lorva_tests

# The programs the tests start (lorva call, lorva serve) are built the same way and inherit these; a
# report exits with its own code, which no test takes for the program's ordinary failure (1) or usage (2).
export ASAN_OPTIONS="exitcode=86:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="exitcode=86:print_stacktrace=1:halt_on_error=1"
pids=()
for ((i = 0; i < jobs; i++)); do
  GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$i "$build/lorva_tests" >"$build/sanitize-$i.log" 2>&1 &
  pids+=($!)
done
failed=0
for ((i = 0; i < jobs; i++)); do
  if ! wait "${pids[$i]}"; then
    failed=1
    echo "== parte $i de $jobs" >&2
    tail -n 80 "$build/sanitize-$i.log" >&2
  fi
done
[ "$failed" -eq 0 ] && echo "sanitize: nenhum achado em $jobs partes (registros em $build/sanitize-*.log)"
exit "$failed"
