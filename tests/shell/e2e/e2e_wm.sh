#!/usr/bin/env bash
# The game under a real window manager (openbox) on an X server of its own, with real X input:
# the titles the window manager shows, the lobby's map choice across a minimise and restore, a
# map file whose name is not UTF-8, a game window destroyed by another client, the error boxes,
# and the server dialog's keys (Escape, moving the selection of Hosts).
#   e2e_wm.sh PROGRAM_FOLDER X_HELPER OUT SERVERFORM_X
# Exit 77 (skipped) without a display, xdotool, xprop or openbox.
set -euo pipefail
[ -n "${DISPLAY:-}" ] || exit 77
for tool in xdotool xprop openbox; do command -v "$tool" >/dev/null || exit 77; done
bin=$1 xhelper=$2 out=$3 serverform=$4
mkdir -p "$out"
source "$(dirname "$0")/e2e_lib.sh"
make_work e2e-wm
own_display

start_openbox

cp "$bin/vantorix" "$work/"
cp -r "$bin/Data" "$work/Data"
# A player's own map whose name is Latin-1, not UTF-8: listed last, after the shipped ones.
latin1_map=$'\xe4rger'
mkdir -p "$work/UserFiles/Maps"
cp "$bin/Data/Maps/Kleinmond.vxm" "$work/UserFiles/Maps/$latin1_map.vxm"

# What the window manager shows as the window's title.
title() {
    xprop -id "$1" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'
}
expect_title() {  # WINDOW TITLE
    local t
    t=$(title "$1")
    [ "$t" = "$2" ] || fail "title \"$t\", expected \"$2\""
}
# The window manager's word on a window: minimised, or there and not minimised.
hidden() { local s; s=$(xprop -id "$1" _NET_WM_STATE) && [[ $s == *_NET_WM_STATE_HIDDEN* ]]; }
shown() { local s; s=$(xprop -id "$1" _NET_WM_STATE) && [[ $s != *_NET_WM_STATE_HIDDEN* ]]; }
# Keys go to the window that has the input focus.
focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
activate() { xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true; sleep 0.3; }

# The map of the game just started, as its start file recorded it.
started_map() {
    recorded_start() { [ -s "$work/UserFiles/Replays/Latest.vxs" ]; }
    wait_for "$pid" 5 recorded_start || fail "the game wrote no start file"
    python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); sys.stdout.write(d[81:81 + d[80]].hex())' \
        "$work/UserFiles/Replays/Latest.vxs"
}
latin1_hex=$(printf '%s' "$latin1_map" | od -An -tx1 | tr -d ' \n')

# The last entry of the lobby's map list, chosen with the mouse and keys, then Start.
start_last_map() {
    activate "$1"
    xdotool mousemove --window "$1" 70 18 click 1
    sleep 0.5
    xdotool key End Return
    sleep 0.3
}
click_start() {
    rm -f "$work/UserFiles/Replays/Latest.vxs"
    activate "$1"
    xdotool mousemove --window "$1" 45 220 click 1
}

echo "--- the server dialog: its title, a failed join's box, Escape does nothing"
start
dialog=$(window '^Serverauswahl$' "$pid") || fail "no server dialog"
expect_title "$dialog" "Serverauswahl"
activate "$dialog"
xdotool mousemove --window "$dialog" 80 18 click 1 key ctrl+a type 127.0.0.1
xdotool mousemove --window "$dialog" 88 212 click 1
box=$(window '^Fehler' "$pid") || fail "no error box after a failed join"
expect_title "$box" "Fehler"
activate "$box"
xdotool key Return
dialog=$(window '^Serverauswahl$' "$pid") || fail "no server dialog after the failed join"
activate "$dialog"
wait_until focused "$dialog" || fail "the server dialog did not get the focus"
xdotool key Escape
sleep 1
kill -0 "$pid" 2>/dev/null || fail "Escape in the server dialog ended the program"
dialog=$(window '^Serverauswahl$' "$pid") || fail "Escape closed the server dialog"

echo "--- Open: the lobby lists the Latin-1 map, and Start plays exactly that file"
activate "$dialog"
xdotool mousemove --window "$dialog" 32 212 click 1
lobby=$(window '^lobbyform' "$pid") || fail "no lobby after Open"
expect_title "$lobby" "lobbyform"
start_last_map "$lobby"
"$xhelper" shot "$out/lobby.png"
click_start "$lobby"
game=$(window '^Move:' "$pid") || fail "no game window for the Latin-1 map"
[ "$(started_map)" = "$latin1_hex" ] || fail "the game started map $(started_map), not $latin1_hex"
sleep 0.5
t=$(title "$game")
[[ "$t" =~ ^Move:[0-9]+ms\ Render:[0-9]+ms\ .*\ Lag:[0-9]+$ ]] || fail "game window title \"$t\""

echo "--- the game window destroyed by another client: the lobby comes back"
xdotool windowclose "$game"
lobby=$(window '^lobbyform$' "$pid") || fail "no lobby after the game window was destroyed"
frames=$(frames_logged)
[ "$frames" -gt 0 ] || fail "no frame logged in the game"
sleep 1
[ "$(frames_logged)" -eq "$frames" ] || fail "frames still run after the game window was destroyed"

echo "--- the lobby keeps the chosen map across a minimise and restore"
start_last_map "$lobby"
xdotool windowminimize --sync "$lobby"
# --sync waits for the window to be unmapped; the window manager sets its state on its own time.
wait_until hidden "$lobby" || fail "the lobby was not minimised"
activate "$lobby"
wait_until shown "$lobby" || fail "the lobby was not restored"
"$xhelper" shot "$out/lobby-restored.png"
click_start "$lobby"
game=$(window '^Move:' "$pid") || fail "no game window after the restore"
[ "$(started_map)" = "$latin1_hex" ] || fail "after a restore the game started map $(started_map)"
sleep 1
"$xhelper" close "$game"
lobby=$(window '^lobbyform$' "$pid") || fail "no lobby after the game"
"$xhelper" close "$lobby"
ended "$pid" "closing the lobby"
logged_failure "$work/UserFiles/log.txt" && fail "the games logged a failure"

echo "--- a playback whose window is destroyed ends the program"
start "$work/UserFiles/Replays/Latest.vxr"
game=$(window '^Move:' "$pid") || fail "no game window for the replay"
t=$(title "$game")
[[ "$t" =~ ^Move:[0-9]+ms\ Render:[0-9]+ms\ [a-z\ ]+$ ]] || fail "playback window title \"$t\""
xdotool windowclose "$game"
ended "$pid" "destroying the playback's window"
logged_failure "$work/UserFiles/log.txt" && fail "the playback logged a failure"

echo "--- a replay that cannot be opened: the standard error box, titled as the program"
start "$work/UserFiles/Replays/none.vxr"
box=$(window '^Vantorix' "$pid") || fail "no error box for a missing replay"
expect_title "$box" "Vantorix"
activate "$box"
xdotool key Return
wait_for "$pid" 10 gone "$pid" || fail "the program goes on after its error box"
code=0
wait "$pid" || code=$?
[ "$code" -eq 1 ] || fail "exit code $code after the error box"

echo "--- the server dialog: Escape does nothing, moving the selection of Hosts copies the name"
"$serverform" >"$work/serverform.txt" 2>"$work/serverform.err" &
spid=$!
pids+=("$spid")
dialog=$(window '^Serverauswahl$' "$spid") || fail "no server dialog of the helper"
# The first refresh lists the servers just after the dialog shows; the helper says when.
listed() { grep -qx listed "$work/serverform.txt"; }
wait_for "$spid" 5 listed || fail "the helper's server dialog listed no servers"
activate "$dialog"
xdotool mousemove --window "$dialog" 40 48 click 1
wait_until focused "$dialog" || fail "the helper's server dialog did not get the focus"
sleep 0.2
xdotool key Escape
sleep 0.3
xdotool key Down Down
sleep 0.3
"$xhelper" shot "$out/serverform.png"
xdotool mousemove --window "$dialog" 88 212 click 1
wait_for "$spid" 5 gone "$spid" || fail "the server dialog did not close on Join"
wait "$spid" || fail "the server dialog helper failed: $(cat "$work/serverform.err")"
result=$(grep -v '^listed$' "$work/serverform.txt")
[ "$result" = "result=1 host=pc-c.local" ] || fail "server dialog: $result"
echo "--- passed"
