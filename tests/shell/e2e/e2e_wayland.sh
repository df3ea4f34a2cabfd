#!/usr/bin/env bash
# On a Wayland desktop where Qt's Wayland plugin is installed, the game and the editor still open
# X windows, on the compositor's XWayland; a platform that the user names, by QT_QPA_PLATFORM or
# by -platform, is still taken. The desktop is weston's headless backend with its XWayland.
#   e2e_wayland.sh PROGRAM_FOLDER X_HELPER OUT
# Exit 77 (skipped) without weston, Xwayland or xdotool.
set -euo pipefail
for tool in weston Xwayland xdotool; do command -v "$tool" >/dev/null || exit 77; done
bin=$1 xhelper=$2 out=$3
mkdir -p "$out"
source "$(dirname "$0")/e2e_lib.sh"
make_work wayland

cp "$bin/vantorix" "$bin/cindrel_editor" "$bin/Object_Properties.xml" "$work/"
cp -r "$bin/Data" "$work/Data"

# The session a Wayland desktop hands its programs; a GNOME desktop name would make Qt keep to X
# by itself.
unset QT_QPA_PLATFORM XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP
export XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=vx-wayland XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# weston removes its X lock file and socket when it ends; its XWayland and its shell's clients
# end with it. The script sees all of them go before the work folder does: each is known by its
# number and its start time, so that a number taken again by another process is not waited for.
stop_desktop() {
    local children=() child
    if [ -n "${weston:-}" ]; then
        for child in $(pgrep -P "$weston" || true); do children+=("$child:$(started "$child")"); done
    fi
    stop_pids
    [ -n "${weston:-}" ] && wait "$weston" 2>/dev/null || true
    for child in "${children[@]}"; do
        for _ in $(seq $((100 * slowdown))); do
            running "$child" || break
            sleep 0.1
        done
        running "$child" && kill "${child%%:*}" 2>/dev/null
    done
    rm -rf "$work"
}
process_stat() { sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null; }  # the fields after the name
started() { process_stat "$1" | cut -d' ' -f20; }
running() {  # PID:START: that process, not yet ended
    local stat
    stat=$(process_stat "${1%%:*}") || return 1
    [ -n "$stat" ] && [ "${stat%% *}" != Z ] && [ "$(cut -d' ' -f20 <<<"$stat")" = "${1#*:}" ]
}
trap stop_desktop EXIT

echo "--- weston with XWayland"
# Unlike an X server, weston does not make the X socket folder that its XWayland listens in.
[ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix
weston --backend=headless-backend.so --xwayland --socket="$WAYLAND_DISPLAY" --idle-time=0 \
    --log="$work/weston.log" >"$work/weston.out" 2>&1 &
weston=$!
pids+=("$weston")
# weston takes the first display number whose lock file it can make, and logs it.
display=
for _ in $(seq $((200 * slowdown))); do
    # The log may not exist yet.
    display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" \
        2>/dev/null || true)
    [ -n "$display" ] && break
    kill -0 "$weston" 2>/dev/null || break
    sleep 0.1
done
[ -n "$display" ] || { cat "$work/weston.log" >&2 || true; fail "weston's XWayland did not come"; }
export DISPLAY=$display
echo "XWayland on $DISPLAY"

# The window that a program shows is an X window of its own on the XWayland display. Qt's
# protocol log (WAYLAND_DEBUG) tells a native Wayland window apart when there is none.
x_window() {  # NAME WHAT
    local w
    w=$(window "$1" "$pid") && { echo "$w"; return 0; }
    grep -q "set_title(\"${1//[\^\$]/}\")" "$work/wayland.log" 2>/dev/null &&
        fail "$2: a native Wayland window, not an X window"
    fail "$2: no window"
}

echo "--- the game's server dialog"
WAYLAND_DEBUG=client start 2>"$work/wayland.log"
dialog=$(x_window '^Serverauswahl$' "the game")
"$xhelper" close "$dialog"
ended "$pid" "closing the server dialog"

echo "--- the editor's window"
WAYLAND_DEBUG=client "$work/cindrel_editor" 2>"$work/wayland.log" &
pid=$!
pids+=("$pid")
form=$(x_window '^Form1$' "the editor")
"$xhelper" close "$form"
ended "$pid" "closing the editor"

# Qt's protocol log shows the dialog's title on the Wayland connection; no X window of it comes.
for choice in env arg; do
    echo "--- the user's choice of platform ($choice) is taken"
    if [ "$choice" = env ]; then
        QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client start 2>"$work/wayland.log"
    else
        WAYLAND_DEBUG=client start -platform wayland 2>"$work/wayland.log"
    fi
    for _ in $(seq $((200 * slowdown))); do
        grep -q 'set_title("Serverauswahl")' "$work/wayland.log" && break
        kill -0 "$pid" 2>/dev/null || fail "$choice: the game ended"
        sleep 0.1
    done
    grep -q 'set_title("Serverauswahl")' "$work/wayland.log" || fail "$choice: no Wayland window"
    # An empty search counts only from a display that answers.
    xdotool getdisplaygeometry >/dev/null || fail "$choice: the X display does not answer"
    [ -z "$(xdotool search --all --pid "$pid" --name Serverauswahl 2>/dev/null)" ] ||
        fail "$choice: an X window as well"
    kill "$pid"
    wait "$pid" || true
done
echo "--- passed"
