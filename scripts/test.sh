#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the normal build, the checksum stream of
# an arm64 and a clang++ build against it, the same suite under AddressSanitizer +
# UndefinedBehaviorSanitizer, and a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
fuzz_seconds=${VANTORIX_FUZZ_SECONDS:-30}

bash scripts/install-deps.sh test

# One X server for the whole run: OpenGL tests draw on it through Mesa. Its log stays in the
# build folder. The runtime folder and every temporary file of the tests (TMPDIR) lie in one
# folder that goes with the run, so the run leaves nothing in /tmp, not even what a test that
# was stopped at its time limit could not remove.
source scripts/test-display.sh
run_tmp=
finish() {
  stop_test_display
  [ -z "$run_tmp" ] || rm -rf "$run_tmp"
}
trap finish EXIT
mkdir -p build
: >build/test-display.log
start_test_display build/test-display.log

run_tmp=$(mktemp -d /tmp/vantorix-run-XXXXXX)
# Open to every user as /tmp is: some tests write there as another user.
chmod 755 "$run_tmp"
mkdir -m 700 "$run_tmp/xdg"
mkdir -m 1777 "$run_tmp/tmp"
export XDG_RUNTIME_DIR=$run_tmp/xdg TMPDIR=$run_tmp/tmp

run_suite() {  # build folder, extra cmake arguments...
  local dir=$1; shift
  # Tests and benchmarks on by default: the run command may have built this folder without them.
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTORIX_TESTS=ON -DVANTORIX_BENCH=ON \
    "$@" > "$dir.configure.log" 2>&1 \
    || { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 300 2>&1 | tee "$dir.ctest.log"
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$dir.ctest.log" | tail -n 1)
  local failed=${line#*passed, }; failed=${failed%% tests failed*}
  local total=${line##*out of }
  # CTest counts a skipped test among the passed ones; it lists each as "(Skipped)".
  local skipped
  skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$dir.ctest.log" || true)
  total_passed=$((total_passed + total - failed - skipped))
  total_failed=$((total_failed + failed))
  total_skipped=$((total_skipped + skipped))
}
total_passed=0
total_failed=0
total_skipped=0

mkdir -p build build-stream build-asan build-fuzz
echo "=== Build and tests"
run_suite build

echo "=== Checksum stream of arm64 (qemu-user) and clang++ builds against x86-64 g++"
scripts/stream-check.sh build/bin/game_stream_O2 build-stream

echo "=== Build and tests with AddressSanitizer + UndefinedBehaviorSanitizer"
# GCC 12's sanitizer runtime takes a dynamic TLS block that happens to start 16 bytes into a page
# for an old glibc's header, and its leak check then crashes at exit ("Tracer caught signal 11")
# in a process that leaked nothing. Without that interceptor the blocks are still scanned, as
# heap reachable from each thread's own TLS.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-asan -DVANTORIX_SANITIZE=ON -DVANTORIX_BENCH=OFF

echo "=== Fuzz targets, ${fuzz_seconds} s each"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTORIX_FUZZ=ON \
  > build-fuzz.configure.log 2>&1 || { cat build-fuzz.configure.log; exit 1; }
cmake --build build-fuzz -j"$jobs" --target fuzzers
shopt -s nullglob
fuzzers=(build-fuzz/fuzzers/*)
[ ${#fuzzers[@]} -gt 0 ] || { echo "the fuzz build made no fuzz target"; exit 1; }
scripts/fuzz-targets.sh "$fuzz_seconds" build-fuzz "${fuzzers[@]}"
echo "=== All tests passed"
echo "${total_passed} passed, ${total_failed} failed, ${total_skipped} skipped"
