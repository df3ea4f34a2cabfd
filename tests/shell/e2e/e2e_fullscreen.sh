#!/usr/bin/env bash
# F11 under a real window manager (openbox) on a desktop with a panel along the top that
# reserves a strip of the screen: the game window takes the whole screen, frameless, over the
# panel, and the game draws on at that size; a second F11 leaves it so.
#   e2e_fullscreen.sh PROGRAM_FOLDER X_HELPER OUT
# Exit 77 (skipped) without a display, xdotool, xprop, xwininfo or openbox.
set -euo pipefail
[ -n "${DISPLAY:-}" ] || exit 77
for tool in xdotool xprop xwininfo openbox; do command -v "$tool" >/dev/null || exit 77; done
bin=$1 xhelper=$2 out=$3
mkdir -p "$out"
source "$(dirname "$0")/e2e_lib.sh"
make_work e2e-fullscreen
own_display
panel=32
read -r screen_w screen_h < <(xwininfo -root | awk '/^  Width:/ {w = $2} /^  Height:/ {h = $2}
    END {print w, h}')

start_openbox

# The panel; once the window manager counts its strip, the work area starts below it.
"$xhelper" dock "$panel" >/dev/null &
dock_pid=$!
pids+=("$dock_pid")
workarea="0, $panel, $screen_w, $((screen_h - panel))"
strip_reserved() { xprop -root _NET_WORKAREA 2>/dev/null | grep -q "= $workarea\($\|,\)"; }
wait_for "$openbox_pid $dock_pid" 10 strip_reserved ||
    fail "the panel reserves no strip: $(xprop -root _NET_WORKAREA)"

cp "$bin/vantorix" "$work/"
cp -r "$bin/Data" "$work/Data"

activate() { xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true; sleep 0.3; }
# "X Y WIDTH HEIGHT" of the window's client area on the screen.
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x = $4} /Absolute upper-left Y:/ {y = $4}
        /^  Width:/ {w = $2} /^  Height:/ {h = $2} END {print x, y, w, h}'
}
full_screen() {  # WINDOW: the whole screen, in the full-screen state, no frame
    [ "$(geometry "$1")" = "0 0 $screen_w $screen_h" ] &&
        xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN &&
        xprop -id "$1" _NET_FRAME_EXTENTS | grep -q '= 0, 0, 0, 0$'
}
near() { [ "$1" -ge $(($2 - 1)) ] && [ "$1" -le $(($2 + 1)) ]; }  # VALUE WANTED
# Pixels of a rectangle of the screen that are drawn: neither black, nor the game's clear colour
# (0.1, 0.1, 0.2, rounded either way), nor the panel's colour.
drawn() {  # X Y WIDTH HEIGHT
    local colour count r g b n=0
    while read -r colour count; do
        r=$((16#${colour:0:2})) g=$((16#${colour:2:2})) b=$((16#${colour:4:2}))
        [ "$colour" = 000000 ] || [ "$colour" = fe02fd ] && continue
        near "$r" 26 && near "$g" 26 && near "$b" 51 && continue
        n=$((n + count))
    done < <("$xhelper" colours "$@")
    echo "$n"
}
panel_pixels() {  # X Y WIDTH HEIGHT
    "$xhelper" colours "$@" | awk '$1 == "fe02fd" {n = $2} END {print n + 0}'
}
# Frames logged from now on must grow by at least 3.
frames_go_on() {  # WHAT
    local from
    from=$(frames_logged)
    three_more() { [ "$(frames_logged)" -ge $((from + 3)) ]; }
    wait_for "$pid" 10 three_more || fail "$1: frames stopped at $(frames_logged)"
}
# What the screen shows over the whole width: the panel's strip, a strip below it, and the
# bottom-right corner that a frame drawn at the old size leaves undrawn. False with the reason
# in missing.
drawn_full_size() {
    local rect
    for rect in "0 0 $screen_w $panel" "0 $panel $screen_w $panel" \
        "$((screen_w - 96)) $((screen_h - 48)) 96 48"; do
        # shellcheck disable=SC2086
        [ "$(drawn $rect)" -gt 0 ] || { missing="nothing drawn at $rect"; return 1; }
    done
    local n
    # No panel pixels count only while the panel is still there to be covered.
    kill -0 "$dock_pid" 2>/dev/null || fail "the panel has ended"
    n=$(panel_pixels 0 0 "$screen_w" "$panel")
    [ "$n" -eq 0 ] || { missing="$n pixels of the panel still show"; return 1; }
}

echo "--- a game window beside the panel"
start
dialog=$(window '^Serverauswahl$' "$pid") || fail "no server dialog"
activate "$dialog"
xdotool mousemove --window "$dialog" 32 212 click 1
lobby=$(window '^lobbyform' "$pid") || fail "no lobby after Open"
activate "$lobby"
xdotool mousemove --window "$lobby" 45 220 click 1
game=$(window '^Move:' "$pid") || fail "no game window after Start"
frames_go_on "the game"
[ "$(panel_pixels 0 0 "$screen_w" "$panel")" -gt 0 ] || fail "the panel is not in view"
echo "before F11: $(geometry "$game")"

for round in 1 2; do
    echo "--- F11 ($round): the whole screen, no frame, and the game draws on"
    activate "$game"
    xdotool key F11
    wait_for "$pid $openbox_pid" 10 full_screen "$game" || fail "F11 ($round): the window has $(geometry "$game"), state" \
        "$(xprop -id "$game" _NET_WM_STATE), frame $(xprop -id "$game" _NET_FRAME_EXTENTS)"
    frames_go_on "F11 ($round)"
    made=$(grep -c 'ResourceManager creating' "$work/UserFiles/log.txt") || true
    [ "$made" -eq $((round + 1)) ] || fail "F11 ($round): $made contexts made, not $((round + 1))"
    wait_for "$pid" 5 drawn_full_size || true
    "$xhelper" shot "$out/fullscreen-$round.png"
    drawn_full_size || fail "F11 ($round): $missing"
    full_screen "$game" || fail "F11 ($round): the window left the full screen: $(geometry "$game")"
done
kill -0 "$pid" 2>/dev/null || fail "the program ended after F11"

echo "--- Alt+F4 leaves the full-screen game; the lobby comes back"
activate "$game"
xdotool key alt+F4
lobby=$(window '^lobbyform$' "$pid") || fail "no lobby after Alt+F4"
"$xhelper" close "$lobby"
ended "$pid" "closing the lobby"
logged_failure "$work/UserFiles/log.txt" && fail "the game logged a failure"
echo "--- passed"
