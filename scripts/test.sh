#!/bin/bash
# Installs what the tests need, builds everything and runs every test; then
# the same suites built with AddressSanitizer and UndefinedBehaviorSanitizer,
# and each fuzz target of the file readers for 15 seconds.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
. "$ROOT/scripts/packages.sh"

# shellcheck disable=SC2086
install_packages $BUILD_PACKAGES $TEST_PACKAGES $FUZZ_PACKAGES $(office_packages)
build_tolvane -DTOLVANE_BUILD_TESTS=ON -DTOLVANE_BUILD_BENCH=ON

# The tests of a department's bank run against a throwaway PostgreSQL server
# of their own, stopped whatever happens.
PG_TEST_DIR=$(mktemp -d /tmp/tolvane-pg.XXXXXX)
trap 'bash "$ROOT/scripts/pg-test-server.sh" stop "$PG_TEST_DIR"' EXIT
TOLVANE_TEST_PG_URI=$(bash "$ROOT/scripts/pg-test-server.sh" start "$PG_TEST_DIR")
export TOLVANE_TEST_PG_URI
cd "$ROOT/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 900

# The sanitized build: its own folder, no benchmarks, optimised a little so
# that the suites run at a sane speed.
LAUNCHER=()
command -v ccache >/dev/null && LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$ROOT" -B "$ROOT/build-asan" -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g1" \
    "${LAUNCHER[@]}" -DTOLVANE_SANITIZE=ON -DTOLVANE_BUILD_TESTS=ON -DTOLVANE_BUILD_BENCH=OFF
cmake --build "$ROOT/build-asan" -j"$(nproc)"
cd "$ROOT/build-asan"
# Left out of this run:
# - office: these suites load LibreOffice's own libraries (UNO) into the test
#   process. Their objects, made by libraries built without the sanitizer,
#   fail its type check in UNO's own header (Reference.hxx: "member call on
#   address ... which does not point to an object of type 'XInterface'"),
#   which is none of ours to fix.
# - package: it builds and installs the Debian package from this folder, and
#   a package of sanitized programs is no package anyone installs.
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/tests/sanitizer/lsan.supp:print_suppressions=0"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 900 -LE 'office|package'

bash "$ROOT/scripts/fuzz.sh" 15
