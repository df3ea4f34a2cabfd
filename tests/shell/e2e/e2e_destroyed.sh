#!/usr/bin/env bash
# Top-level windows that another X client destroys ("xdotool windowclose"), under openbox on an
# X server of its own: each one ends its program with exit status 0, as a close by the window
# manager does. A game's lobby hosts on the game port in a network namespace of its own, which
# it holds until its end.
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
# Start plays the first shipped map; closing the game window brings the lobby back.
lobby_after_game() {
    lobby
    on_top "$target"
    xdotool mousemove --window "$target" 45 220 click 1
    local game
    game=$(window '^Move:' "$pid") || fail "no game window after Start"
    "$xhelper" close "$game"
    target=$(window '^lobbyform$' "$pid") || fail "no lobby after the game"
}
editor() {
    "$work/cindrel_editor" &
    pid=$!
    pids+=("$pid")
    target=$(window '^Form1$' "$pid") || fail "no editor window"
}

while read -r setup what <&3; do
    echo "--- $what"
    "$setup"
    xdotool windowclose "$target"
    ended "$pid" "$what destroyed"
done 3<<'CASES'
dialog           the server dialog
lobby            the lobby before a game
lobby_after_game the lobby after a game
editor           the editor's window
CASES
logged_failure "$work/UserFiles/log.txt" && fail "the game logged a failure"
echo "--- passed"
