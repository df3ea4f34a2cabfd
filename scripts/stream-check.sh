#!/usr/bin/env bash
# Peers built elsewhere must agree bit for bit: builds the checksum stream program for arm64 with
# Debian's cross compiler (run under qemu-user) and for x86-64 with clang++, and compares both
# streams with the one of the main build's g++ program given as argument.
# Usage: scripts/stream-check.sh REFERENCE_PROGRAM [WORK_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
reference=$1
work=${2:-build-stream}
jobs=$(nproc)
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

build() {  # folder, extra cmake arguments...
  local dir=$1; shift
  cmake -S tests/engine/game/stream -B "$dir" "${launcher[@]}" "$@" > "$dir.configure.log" 2>&1 \
    || { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j"$jobs" > "$dir.build.log" 2>&1 || { cat "$dir.build.log"; return 1; }
}

mkdir -p "$work"
start=$SECONDS
# The two builds share the machine; each is small.
build "$work/arm64" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64.cmake" & arm=$!
CXX=clang++ build "$work/clang" & clang=$!
wait $arm
wait $clang

# The programs write their event log into the folder they run in: the work folder, not the tree.
reference=$(realpath "$reference")
(
  cd "$work"
  "$reference" > x86-64-gcc.txt
  [ -s x86-64-gcc.txt ] || { echo "empty reference stream"; exit 1; }
  qemu-aarch64 -L /usr/aarch64-linux-gnu arm64/game_stream > arm64-gcc.txt
  clang/game_stream > x86-64-clang.txt
)

status=0
for other in arm64-gcc x86-64-clang; do
  if cmp -s "$work/x86-64-gcc.txt" "$work/$other.txt"; then
    echo "stream $other equals x86-64-gcc ($(wc -l < "$work/$other.txt") checksums)"
  else
    echo "stream $other differs from x86-64-gcc:"
    diff "$work/x86-64-gcc.txt" "$work/$other.txt" || true
    status=1
  fi
done
echo "stream check took $((SECONDS - start)) s"
exit $status
