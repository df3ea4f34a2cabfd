# Helpers of the end-to-end tests; the sourcing script sets work, out and xhelper.
source "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/x-display.sh"

# Sanitizer builds: on the X display, Qt's D-Bus thread can leave libdbus buffers (and blocks
# of unloaded modules hanging off them) behind at exit, which no suppression can name. Leaks of
# the game's own code are the unit tests' to find; these runs check what the player sees.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# Limits below are a plain build's; the build's slowdown (set by CTest) stretches them.
slowdown=${VX_TEST_SLOWDOWN:-1}

fail() {
    echo "FAIL: $*" >&2
    "$xhelper" shot "$out/failure.png" || true
    for log in "$work"/*/UserFiles/log.txt "$work"/UserFiles/log.txt; do
        [ -f "$log" ] && { echo "$log:"; grep -v 'Beginning Frame' "$log" | tail -20; } >&2
    done
    exit 1
}
# A work folder of this run and the processes started in it, both gone when the script ends.
make_work() {  # NAME
    work=$(mktemp -d "/tmp/vx-$1-XXXXXX")
    pids=()
    trap cleanup_work EXIT
}
cleanup_work() {
    stop_pids
    rm -rf "$work"
}
# Stops what pids holds, but only the children not yet waited for: a number already waited for
# may name another process by now.
stop_pids() {
    local live p
    live=$(jobs -p)
    for p in "${pids[@]}"; do grep -qx "$p" <<<"$live" && kill "$p" 2>/dev/null || true; done
    # The display is waited for: it removes its lock and socket itself before the script ends.
    if [ -n "${own_display_pid:-}" ] && grep -qx "$own_display_pid" <<<"$live"; then
        stop_x_display "$own_display_pid"
    fi
}

# Runs the program copied into the work folder in a network namespace of its own, where the game
# port is free; its pid in pid.
start() {
    if [ "$(id -u)" -eq 0 ]; then
        unshare -n -- bash -c 'ip link set lo up && exec "$@"' start "$work/vantorix" "$@" &
    else
        unshare -rn -- bash -c 'ip link set lo up && exec "$@"' start "$work/vantorix" "$@" &
    fi
    pid=$!
    pids+=("$pid")
}

now() { date +%s.%N; }
# Openbox on the display, its pid in pids; returns once it manages the screen.
start_openbox() {
    openbox --sm-disable >/dev/null 2>&1 &
    pids+=("$!")
    for _ in $(seq $((100 * slowdown))); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    fail "openbox did not start"
}
# Other windows on the test display must not take the clicks meant for this one.
on_top() { xdotool windowraise "$1"; sleep 0.2; }
since() { echo "$(now) - $1" | bc; }

# A visible window whose name matches, within 20 s; of the program PID when given.
window() {
    local w
    for _ in $(seq $((200 * slowdown))); do
        w=$(xdotool search --all --onlyvisible ${2:+--pid "$2"} --name "$1" 2>/dev/null | head -1 || true)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.1
    done
    return 1
}

ended() {  # PID WHAT: waits up to 10 s for the program to end; its exit code must be 0
    for _ in $(seq $((100 * slowdown))); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$1" 2>/dev/null && fail "$2: the program is still running"
    wait "$1" || fail "$2: exit code $?"
}

# True when the game's log holds a failure: a line of the category Except, which the log writes
# first on its line. A log that is missing fails the test: it cannot tell.
logged_failure() {  # LOG
    [ -s "$1" ] || fail "no log at $1"
    grep -qE $'(^|\t)Except(\t|\r?$)' "$1"
}

# Waits up to 20 s (as for a window; longer in a slower build) until COMMAND succeeds.
wait_until() {  # COMMAND...
    for _ in $(seq $((200 * slowdown))); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

frames_logged() {  # grep -c prints 0 itself when nothing matches, and nothing without the file
    local n
    n=$(grep -c 'Beginning Frame' "${1:-$work}/UserFiles/log.txt" 2>/dev/null) || true
    echo "${n:-0}"
}

# Kinds of the commands in a replay file, one a line, and the frame count on the last line.
replay_kinds() {
    python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
pos = frames = 0
while len(data) - pos >= 9:
    seq, checksum, count = struct.unpack_from("<iiB", data, pos)
    pos += 9
    frames += 1
    for _ in range(count):
        print(data[pos])
        pos += 23
print("frames", frames)
PY
}


# An X server of this run's own: windows that other tests open on the shared test display would
# otherwise lie over ours and take the real clicks or show in the screenshots. Its pid joins pids,
# so the script's cleanup stops it; its log lives in the work folder.
own_display() {
    start_x_display "$work/display.log" || fail "no X server of its own"
    own_display_pid=$x_display_pid
    pids+=("$x_display_pid")
    export DISPLAY=":$x_display_number"
}
