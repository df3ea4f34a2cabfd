#!/usr/bin/env bash
# Runs each libFuzzer target for a while and fails if any of them ends with a fault: a crash, a
# leak, a sanitizer report, an input that hangs or one that takes too much memory.
#   scripts/fuzz-targets.sh SECONDS WORK_FOLDER TARGET...
# A target's corpus grows in WORK_FOLDER/corpus/NAME, seeded from tests/fuzz/corpus/NAME; its
# output goes to WORK_FOLDER/NAME.log, and the input of a fault to WORK_FOLDER/artifacts/NAME/.
# The targets run inside WORK_FOLDER, so nothing they write lands in the checkout. A target that
# has not ended well after its time (it hangs on its way out, say) is stopped and fails.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 SECONDS WORK_FOLDER TARGET..." >&2; exit 2; }
seconds=$1
mkdir -p "$2"
work=$(realpath "$2")
shift 2
seeds_root=$(realpath "$(dirname "$0")/../tests/fuzz/corpus")
limit=$((4 * seconds + 30))

failed=()
for target in "$@"; do
  target=$(realpath "$target")
  name=$(basename "$target")
  corpus=$work/corpus/$name
  artifacts=$work/artifacts/$name/
  log=$work/$name.log
  mkdir -p "$corpus" "$artifacts"
  seeds=()
  [ -d "$seeds_root/$name" ] && seeds=("$seeds_root/$name")
  echo "--- $name"
  # An input that alone takes the whole run's time hangs.
  status=0
  (cd "$work" && exec timeout -k 10 "$limit" "$target" -max_total_time="$seconds" -timeout="$seconds" \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts" \
      "$corpus" "${seeds[@]}") > "$log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units)' "$log" || true
    continue
  fi
  echo "fuzz target $name failed (exit status $status); its log is $log:"
  case $status in 124|137) echo "it did not end within $limit s" ;; esac
  # The sanitizer's or libFuzzer's own lines say what went wrong; the log's end if neither does.
  if ! grep -E '==[0-9]+==ERROR|runtime error:|^SUMMARY|ERROR: libFuzzer|deadly signal|out-of-memory|timeout after|Test unit written to' "$log"; then
    tail -n 20 "$log"
  fi
  failed+=("$name")
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that failed: ${failed[*]}"
  exit 1
fi
