#!/usr/bin/env bash
# Builds the fuzz targets in their own folder (clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one over its seed corpus in tests/fuzz/corpus/<target>.
#   run.sh --seconds N TARGET…   each target for N seconds; inputs that reach new code are kept in
#                                <build>/corpus/<target> and read again by the next run
#   run.sh --smoke TARGET…       a short run with a fixed seed and count over the seeds alone, so it
#                                tries the same inputs every time (the test suite's)
# A finding stops its target: the input is kept in <build>/findings/ and the command fails.
# The build folder is $LORVA_FUZZ_BUILD, else build-fuzz in the repository.
set -euo pipefail

here="$(cd "$(dirname "$0")/../.." && pwd)"
build="${LORVA_FUZZ_BUILD:-$here/build-fuzz}"
mode="${1:-}"
shift || true
case "$mode" in
  --seconds) duration="$1"; shift ;;
  --smoke) duration="" ;;
  *) echo "uso: run.sh --seconds N ALVO… | run.sh --smoke ALVO…" >&2; exit 2 ;;
esac
[ $# -gt 0 ] || { echo "run.sh: nenhum alvo" >&2; exit 2; }

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLORVA_FUZZ=ON -DLORVA_JEMALLOC=OFF -DLORVA_WERROR=ON >/dev/null
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "${@/#/fuzz_}"

mkdir -p "$build/findings"
failed=()
for target in "$@"; do
  seeds="$here/tests/fuzz/corpus/$target"
  if [ -n "$duration" ]; then
    work="$build/corpus/$target"
    mkdir -p "$work"
    limits=(-max_total_time="$duration")
  else
    work="$(mktemp -d)"
    limits=(-seed=1 -runs=20000)
  fi
  echo "== $target"
  # A single input running 30 s is a hang, and a finding like any other.
  if ! "$build/fuzz_$target" "${limits[@]}" -timeout=30 -print_final_stats=1 \
      -artifact_prefix="$build/findings/$target-" "$work" "$seeds" 2>"$build/$target.log"; then
    failed+=("$target")
    tail -n 60 "$build/$target.log" >&2
  fi
  grep -E 'stat::number_of_executed_units|stat::new_units_added' "$build/$target.log" || true
  [ -n "$duration" ] || rm -rf "$work"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: achados em ${failed[*]} (entradas em $build/findings/)" >&2
  exit 1
fi
