#!/usr/bin/env bash
# The test command's fuzz step, given targets that fault in each way a fuzz run can: it fails,
# names the target and shows the fault's own lines, keeps the fault's input in its work folder
# and leaves the folder it was started from as it was. A target without a fault passes.
#   fuzz_step_test.sh FUZZ_TARGETS_SH
set -euo pipefail
step=$(realpath "$1")
command -v clang++ >/dev/null || { echo "FAIL: clang++ is missing" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat > "$tmp/target.cpp" <<'CPP'
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

static void* volatile sink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#if defined(CRASH)
    char* p = new char[1];
    sink = p;
    volatile char c = static_cast<char*>(sink)[size + 1];
    (void)c;
    delete[] p;
#elif defined(LEAK)
    sink = std::malloc(64);
    sink = nullptr;
#elif defined(UNDEFINED)
    volatile int n = static_cast<int>(size) + 1;
    int x = INT_MAX;
    x += n;
    sink = reinterpret_cast<void*>(static_cast<intptr_t>(x));
#elif defined(HANG)
    while (size > 0) __asm__ volatile("");
#elif defined(MEMORY)
    if (size > 0) {
        sink = std::malloc(size_t{3} << 30);
        std::free(sink);
    }
#elif defined(EXIT)
    if (size > 0) std::exit(3);
#elif defined(HANG_AT_EXIT)
    static const int registered = std::atexit([] {
        for (;;) pause();
    });
    (void)registered;
#endif
    (void)data;
    return 0;
}
CPP

# Built as the project's fuzz build builds its targets.
build() {  # NAME DEFINE
    clang++ -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
        ${2:+-D$2} "$tmp/target.cpp" -o "$tmp/$1"
}

# name, macro, whether an input is to blame (and kept), a line the fault's report must show
faults=(
    "crash CRASH input heap-buffer-overflow"
    "leak LEAK input LeakSanitizer: detected memory leaks"
    "undefined UNDEFINED input runtime error: signed integer overflow"
    "hang HANG input ERROR: libFuzzer: timeout"
    "memory MEMORY input ERROR: libFuzzer: out-of-memory"
    "exit EXIT input ERROR: libFuzzer: fuzz target exited"
    "hang_at_exit HANG_AT_EXIT none did not end within"
)
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

start=$tmp/start  # the folder the step is started from, as the checkout is
mkdir "$start"
for fault in "${faults[@]}"; do
    read -r name macro blamed report <<<"$fault"
    build "$name" "$macro"
    status=0
    (cd "$start" && "$step" 2 "$tmp/work-$name" "$tmp/$name") > "$tmp/$name.out" 2>&1 || status=$?
    if [ "$status" -eq 0 ]; then
        fail "the step passed a target that faults ($name)"
        continue
    fi
    grep -q "fuzz target $name failed" "$tmp/$name.out" || fail "the step does not name $name"
    grep -qF "$report" "$tmp/$name.out" || fail "the step does not show \"$report\" for $name"
    inputs=("$tmp/work-$name/artifacts/$name"/*)
    if [ "$blamed" = input ] && [ ! -e "${inputs[0]}" ]; then
        fail "the input of the fault of $name was not kept in the work folder"
    fi
done
[ -z "$(ls -A "$start")" ] || fail "the step left files where it was started: $(ls -A "$start")"

build clean ""
status=0
(cd "$start" && "$step" 2 "$tmp/work-clean" "$tmp/clean") > "$tmp/clean.out" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the step failed a target without a fault: $(cat "$tmp/clean.out")"
grep -q 'stat::number_of_executed_units' "$tmp/clean.out" || fail "the step shows no run of clean"

if [ "$failures" -gt 0 ]; then
    for out in "$tmp"/*.out; do echo "== $(basename "$out")"; cat "$out"; done >&2
    exit 1
fi
echo "the step failed each of ${#faults[@]} faulting targets and passed the clean one"
