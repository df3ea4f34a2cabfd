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
# Openbox on the display, its pid in openbox_pid and pids; returns once it manages new windows.
# It takes the screen well before it reads its events, and a window mapped in between is never
# managed; the command it runs at the end of its start-up tells that moment.
start_openbox() {
    local ready=$work/openbox.ready
    rm -f "$ready"
    openbox --sm-disable --startup "touch '$ready'" >"$work/openbox.log" 2>&1 &
    openbox_pid=$!
    pids+=("$openbox_pid")
    openbox_started() { [ -e "$ready" ] || ! kill -0 "$openbox_pid" 2>/dev/null; }
    wait_for "$openbox_pid" 10 openbox_started && [ -e "$ready" ] && return 0
    cat "$work/openbox.log" >&2
    kill -0 "$openbox_pid" 2>/dev/null && fail "openbox did not finish its start-up"
    fail "openbox ended while it started"
}
# Other windows on the test display must not take the clicks meant for this one.
on_top() { xdotool windowraise "$1"; sleep 0.2; }
since() { echo "$(now) - $1" | bc; }

# CPU time the processes have used so far, together: what changes while they get on.
cpu_ticks() {  # PID...
    local p stat f sum=0
    for p; do
        stat=$(sed 's/^.*) //' "/proc/$p/stat" 2>/dev/null) && [ -n "$stat" ] || continue
        read -ra f <<<"$stat"
        sum=$((sum + f[11] + f[12]))
    done
    echo "$sum"
}

# Waits until COMMAND succeeds. The limit, LIMIT s in a plain build, counts from the last time
# one of PIDS used the CPU: work that a loaded machine slows keeps its time, a program that waits
# for nothing does not. Ten limits end the wait whatever the processes do. Never watch the X
# server: every poll of a client costs it CPU.
wait_for() {  # "PID..." LIMIT COMMAND...
    local watched=$1 limit=$(($2 * 10 * slowdown)) looks=0 total=0 last='' now
    shift 2
    while :; do
        "$@" && return 0
        # shellcheck disable=SC2086
        now=$(cpu_ticks $watched)
        [ "$now" = "$last" ] || { last=$now looks=0; }
        ((++looks > limit || ++total > 10 * limit)) && return 1
        sleep 0.1
    done
}

# The processes of this run but its X server: while one of them gets on, the run is on its way.
run_pids() {
    local p
    for p in "${pids[@]}"; do [ "$p" = "${own_display_pid:-}" ] || echo "$p"; done
}

# A visible window whose name matches, found within 20 s of the program's progress; of the
# program PID when given.
window() {
    visible_window() {
        w=$(xdotool search --all --onlyvisible ${2:+--pid "$2"} --name "$1" 2>/dev/null | head -1 ||
            true)
        [ -n "$w" ]
    }
    local w
    wait_for "${2:-$(run_pids)}" 20 visible_window "$@" || return 1
    echo "$w"
}

gone() { ! kill -0 "$1" 2>/dev/null; }  # PID
ended() {  # PID WHAT: waits up to 10 s of its progress for the program to end; it must exit 0
    wait_for "$1" 10 gone "$1" || fail "$2: the program is still running"
    wait "$1" || fail "$2: exit code $?"
}

# True when the game's log holds a failure: a line of the category Except, which the log writes
# first on its line. A log that is missing fails the test: it cannot tell.
logged_failure() {  # LOG
    [ -s "$1" ] || fail "no log at $1"
    grep -qE $'(^|\t)Except(\t|\r?$)' "$1"
}

# Waits until COMMAND succeeds, within 20 s (as for a window) of the progress of the run's
# processes.
wait_until() {  # COMMAND...
    wait_for "$(run_pids)" 20 "$@"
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
