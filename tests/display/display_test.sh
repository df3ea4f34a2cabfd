#!/usr/bin/env bash
# The X servers of the tests hold their display numbers. Clients check from a network namespace
# of their own, as the tests under netns_run.sh reach the display: through the path socket only.
#   display_test.sh lock-picker TEST_DISPLAY_SH LOCK_PICKING_SERVER
#     An X server that picks its number by the lock files starts while the test display runs; the
#     display keeps its number and its path socket.
#   display_test.sh held TEST_DISPLAY_SH
#     A number that is held (by a lock alone, by a display of the shared function, by a server
#     with no lock) is skipped: the new display gets another number and both work.
# Exit 77 (skipped) without Xvfb, xdpyinfo or network namespaces.
set -euo pipefail
case_name=$1 display_sh=$2 picker=${3:-}
command -v Xvfb >/dev/null && command -v xdpyinfo >/dev/null || exit 77

# The run's own display is not the one under test.
unset VANTORIX_KEEP_DISPLAY
source "$display_sh"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# Its clients connect from a network namespace of their own where one can be made. Whether one
# can is asked here, not of the code under test.
unshare -n true 2>/dev/null || unshare -rn true 2>/dev/null || exit 77
[ ${#x_display_netns[@]} -gt 0 ] || fail "the display's clients found no way into a network namespace"
holds() { [ "$(x_display_lock_holder "$1" || true)" = "$2" ]; }  # NUMBER PID
opens() { x_display_client "$1" >/dev/null 2>&1; }  # NUMBER

# What the test started, stopped when it ends; a lock of its own is removed only while it still
# holds the test's pid.
displays=() own_lock= lock_pid=
xlog=$(mktemp)
cleanup() {
    local p
    for p in "${displays[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${displays[@]}"; do wait "$p" 2>/dev/null || true; done
    if [ -n "$own_lock" ] && holds "$own_lock" "$lock_pid"; then rm -f "/tmp/.X$own_lock-lock"; fi
    rm -f "$xlog"
}
trap cleanup EXIT

test_display() {  # sets n and pid: a display of the shared function; its log is $xlog
    : >"$xlog"
    start_test_display "$xlog" || fail "no test display"
    n=${DISPLAY#:} pid=$TEST_DISPLAY_PID
    displays+=("$pid")
}

case $case_name in
lock-picker)
    test_display
    # The stand-in acts on the number it starts from when that has no lock, so it is given the
    # display's number only while our own server holds it.
    holds "$n" "$pid" || fail ":$n holds no lock of its server (pid $pid); the stand-in is not run"
    opens "$n" || fail ":$n cannot be opened before the stand-in starts"
    said=$("$picker" "$n") || fail "the stand-in failed: $said"
    echo "stand-in from :$n: $said"
    holds "$n" "$pid" || fail ":$n lost its lock after the stand-in ($said)"
    opens "$n" || fail ":$n cannot be opened from a network namespace after the stand-in ($said)"
    ;;
held)
    # Each way a number K is held, then a display of the shared function from K.
    for how in lock display no-lock; do
        case $how in
        lock)  # a lock file alone, of this script: stale, and so free again, once it has ended
            lock_pid=$$
            for ((k = 0; k < 256; k++)); do
                [ -e "/tmp/.X11-unix/X$k" ] && continue
                grep -q " @/tmp/.X11-unix/X$k\$" /proc/net/unix && continue
                (set -C && printf '%10d\n' "$lock_pid" >"/tmp/.X$k-lock") 2>/dev/null && break
            done
            ((k < 256)) || fail "no free number for a lock of the test's own"
            own_lock=$k
            ;;
        display)
            test_display
            k=$n
            ;;
        no-lock)  # a server that picks its number by -displayfd and writes no lock
            exec 3< <(exec Xvfb -displayfd 1 -screen 0 640x480x24 -nolisten tcp -noreset 2>/dev/null)
            displays+=("$!")
            read -r k <&3 || fail "no server of -displayfd"
            ;;
        esac
        held_by=$(x_display_lock_holder "$k" || true)
        test_display
        echo "$how: :$k held, the new display took :$n"
        [ "$n" != "$k" ] || fail "$how: the new display took the held number :$k"
        # A number that a server answers is never tried, and a lock survives an attempt. The
        # no-lock server's number has no lock to check: another X server starting on this machine
        # may take that lock for a moment and give it up.
        [ "$how" = lock ] || ! grep -qx -- "--- Xvfb :$k" "$xlog" \
            || fail "$how: the new display tried :$k, which a server answers"
        [ "$how" = no-lock ] || [ "$(x_display_lock_holder "$k" || true)" = "$held_by" ] \
            || fail "$how: the lock of :$k changed hands"
        holds "$n" "$pid" || fail "$how: :$n holds no lock of its server"
        [ "$how" = lock ] || opens "$k" || fail "$how: the display that held :$k cannot be opened"
        opens "$n" || fail "$how: the new display :$n cannot be opened"
    done
    ;;
*) fail "unknown case $case_name" ;;
esac
echo "PASS"
