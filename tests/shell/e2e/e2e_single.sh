#!/usr/bin/env bash
# The game as a player starts it, under the test display with real X input: the server dialog,
# hosting, the lobby, a game with mouse and keys, back to the lobby, the end; then the recorded
# replay played back to its end. Screenshots and measured times go to OUT.
#   e2e_single.sh PROGRAM_FOLDER X_HELPER OUT
# Exit 77 (skipped) without a display or xdotool.
set -euo pipefail
[ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null || exit 77
bin=$1 xhelper=$2 out=$3
mkdir -p "$out"
source "$(dirname "$0")/e2e_lib.sh"
make_work e2e
own_display

# A program folder of its own: the user folder of this run is nobody else's.
cp "$bin/vantorix" "$work/"
cp -r "$bin/Data" "$work/Data"

echo "--- start to server dialog"
t0=$(now)
start
dialog=$(window '^Serverauswahl$' "$pid") || fail "no server dialog"
echo "start to server dialog: $(since "$t0") s" | tee "$out/times.txt"
sleep 0.3
"$xhelper" shot "$out/dialog.png"

echo "--- Open hosts, the lobby comes"
on_top "$dialog"
xdotool mousemove --window "$dialog" 32 212 click 1
lobby=$(window '^lobbyform' "$pid") || fail "no lobby after Open"
sleep 0.5
"$xhelper" shot "$out/lobby.png"

echo "--- Start opens the game window"
t0=$(now)
on_top "$lobby"
xdotool mousemove --window "$lobby" 45 220 click 1
game=$(window '^Move:' "$pid") || fail "no game window after Start"
echo "Start to first frame: $(since "$t0") s" | tee -a "$out/times.txt"
sleep 1
echo "caption at $(xdotool getwindowgeometry "$game" | sed -n 's/.*Geometry: //p'): $(xdotool getwindowname "$game")" |
    tee -a "$out/times.txt"

echo "--- drag, right click, Ctrl+A, wheel, Home, End"
on_top "$game"
xdotool mousemove --window "$game" 100 60 mousedown 1 mousemove --window "$game" 200 120 \
    mousemove --window "$game" 300 170 mouseup 1
sleep 0.3
xdotool mousemove --window "$game" 420 220 click 3
sleep 0.3
xdotool key --window "$game" ctrl+a
sleep 0.3
xdotool mousemove --window "$game" 420 220 click 3
xdotool click 4 click 4 click 5
xdotool key --window "$game" Home
sleep 0.3
xdotool key --window "$game" End
sleep 1
"$xhelper" shot "$out/game.png"
xdotool windowsize "$game" 1024 768
sleep 1.5
echo "caption at 1024x768: $(xdotool getwindowname "$game")" | tee -a "$out/times.txt"
kill -0 "$pid" || fail "the program ended during the game"

echo "--- closing the game window brings the lobby back; closing the lobby ends the program"
"$xhelper" close "$game"
lobby=$(window '^lobbyform' "$pid") || fail "no lobby after the game"
"$xhelper" close "$lobby"
ended "$pid" "closing the lobby"

for f in log.txt GraphicCardInfo.txt Replays/Latest.vxr; do
    [ -s "$work/UserFiles/$f" ] || fail "no $f in the user folder"
done
kinds=$(replay_kinds "$work/UserFiles/Replays/Latest.vxr")
for k in 1 3 4; do
    grep -qx "$k" <<<"$kinds" || fail "no command of kind $k recorded"
done
recorded=$(sed -n 's/^frames //p' <<<"$kinds")
echo "recorded frames: $recorded"
logged_failure "$work/UserFiles/log.txt" && fail "the game logged a failure"
replay_sum=$(md5sum <"$work/UserFiles/Replays/Latest.vxr")

echo "--- the replay plays back to its end"
cp "$work/UserFiles/log.txt" "$out/game-log.txt"
start "$work/UserFiles/Replays/Latest.vxr"
game=$(window '^Move:' "$pid") || fail "no game window for the replay"
# The limit counts from the last frame played: a start, or one frame, on a busy machine.
looks=0 played=-1
while [ "$looks" -lt $((300 * slowdown)) ]; do
    now=$(frames_logged)
    [ "$now" -gt $((recorded + 1)) ] && break
    [ "$now" = "$played" ] && looks=$((looks + 1)) || { played=$now; looks=0; }
    kill -0 "$pid" 2>/dev/null || fail "the playback ended by itself"
    sleep 0.1
done
[ "$(frames_logged)" -gt $((recorded + 1)) ] || fail "the playback did not reach its end"
logged_failure "$work/UserFiles/log.txt" && fail "the playback logged a failure"
"$xhelper" shot "$out/replay.png"
"$xhelper" close "$game"
ended "$pid" "closing the playback"
[ "$(md5sum <"$work/UserFiles/Replays/Latest.vxr")" = "$replay_sum" ] || fail "playback changed the replay"
echo "--- passed"
