#!/usr/bin/env bash
# Top-level windows that another X client destroys ("xdotool windowclose"), under openbox on an
# X server of its own: each one ends its program with exit status 0, as a close by the window
# manager does; so does the lobby destroyed hidden, while its game runs. The lobby hosts on the
# game port in a network namespace of its own, which it holds until its end.
#   e2e_destroyed.sh PROGRAM_FOLDER X_HELPER OUT
# Exit 77 (skipped) without a display, xdotool, openbox, nsenter or ss.
set -euo pipefail
[ -n "${DISPLAY:-}" ] || exit 77
for tool in xdotool openbox nsenter ss; do command -v "$tool" >/dev/null || exit 77; done
bin=$1 xhelper=$2 out=$3
mkdir -p "$out"
source "$(dirname "$0")/e2e_lib.sh"
make_work e2e-destroyed
own_display

start_openbox

cp "$bin/vantorix" "$bin/cindrel_editor" "$bin/Object_Properties.xml" "$work/"
cp -r "$bin/Data" "$work/Data"

# The program's listening socket on the game port, seen inside its own network namespace.
hosting() { [ -n "$(nsenter --net="/proc/$pid/ns/net" ss -Hltn 'sport = :6112')" ]; }

# Each case starts its program, brings up the window to destroy, and leaves it in target.
dialog() {
    start
    target=$(window '^Serverauswahl$' "$pid") || fail "no server dialog"
}
# Open hosts a game: the lobby comes.
lobby() {
    dialog
    on_top "$target"
    xdotool mousemove --window "$target" 32 212 click 1
    target=$(window '^lobbyform$' "$pid") || fail "no lobby after Open"
    wait_until hosting || fail "the lobby does not listen on port 6112"
}
# Start plays the first shipped map; the lobby, hidden, stays the target.
lobby_in_game() {
    lobby
    on_top "$target"
    xdotool mousemove --window "$target" 45 220 click 1
    game=$(window '^Move:' "$pid") || fail "no game window after Start"
}
# Closing the game window brings the lobby back.
lobby_after_game() {
    lobby_in_game
    "$xhelper" close "$game"
    target=$(window '^lobbyform$' "$pid") || fail "no lobby after the game"
}
editor() {
    "$work/cindrel_editor" &
    pid=$!
    pids+=("$pid")
    target=$(window '^Form1$' "$pid") || fail "no editor window"
}

# Sanitizer builds: the leak check runs at the end of each case that opens no OpenGL, whose
# driver leaves blocks of its unloaded modules behind.
leak_check() {  # 0|1
    export ASAN_OPTIONS="$asan_options:detect_leaks=$1"
}
asan_options=$ASAN_OPTIONS
# Qt 6.8 asks the desktop portal over D-Bus at start; a program that ends before the answer
# leaves the pending call's objects, which are Qt's, to the leak check. The test display has no
# portal.
export QT_NO_XDG_DESKTOP_PORTAL=1
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/lsan_dbus.supp"

while read -r setup leaks what <&3; do
    echo "--- $what"
    leak_check "$leaks"
    "$setup"
    xdotool windowclose "$target"
    wait_for "$pid" 10 gone "$pid" || fail "$what destroyed: the program is still running"
    code=0
    wait "$pid" || code=$?
    echo "$what destroyed: exit status $code"
    [ "$code" -eq 0 ] || fail "$what destroyed: exit status $code"
done 3<<'CASES'
dialog           1 the server dialog
lobby            1 the lobby before a game
lobby_after_game 0 the lobby after a game
lobby_in_game    0 the lobby hidden during a game
editor           1 the editor's window
CASES
logged_failure "$work/UserFiles/log.txt" && fail "the game logged a failure"
echo "--- passed"
