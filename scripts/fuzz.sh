#!/bin/bash
# Builds the fuzz targets of the file readers with clang (build-fuzz/) and
# runs each for SECONDS (default 60) from its seeds in tests/fuzz/corpus/.
# A crash, a leak, a timeout or running out of memory fails the run; the
# input that did it is kept as build-fuzz/fuzz/findings/<target>/crash-...
# (leak-..., timeout-..., oom-...). Reproduce with
#   build-fuzz/fuzz/<target> build-fuzz/fuzz/findings/<target>/<file>
# Usage: fuzz.sh [SECONDS]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_EACH="${1:-60}"
case "$SECONDS_EACH" in
'' | *[!0-9]*)
    echo "usage: fuzz.sh [SECONDS]" >&2
    exit 2
    ;;
esac
BUILD="$ROOT/build-fuzz"
LAUNCHER=()
command -v ccache >/dev/null && LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ "${LAUNCHER[@]}" \
    -DTOLVANE_FUZZ=ON -DTOLVANE_BUILD_TESTS=OFF -DTOLVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" --target fuzzers -j"$(nproc)"

failed=()
while IFS= read -r target; do
    [ -n "$target" ] || continue
    seeds="$ROOT/tests/fuzz/corpus/$target"
    # New inputs go to a corpus of the build folder; the seeds stay as written.
    corpus="$BUILD/fuzz/corpus/$target"
    findings="$BUILD/fuzz/findings/$target"
    mkdir -p "$corpus" "$findings"
    echo "== $target: ${SECONDS_EACH} s"
    if ! "$BUILD/fuzz/$target" -max_total_time="$SECONDS_EACH" -timeout=20 -rss_limit_mb=2048 \
        -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/" \
        "$corpus" "$seeds" >"$findings/log.txt" 2>&1; then
        tail -n 40 "$findings/log.txt"
        echo "** $target failed; the input is kept in $findings/ (log: $findings/log.txt)" >&2
        failed+=("$target")
    else
        grep -E '^stat::number_of_executed_units' "$findings/log.txt" || true
    fi
done <"$BUILD/fuzz/targets.txt"

if [ "${#failed[@]}" -gt 0 ]; then
    echo "fuzz.sh: ${failed[*]} found a fault" >&2
    exit 1
fi
echo "fuzz.sh: nothing found"
