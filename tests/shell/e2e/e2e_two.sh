#!/usr/bin/env bash
# A host and a joiner as two programs on two machines (network namespaces with their own avahi
# daemons): the joiner picks the host from the server list, joins, both play, and both record
# the same replay. Screenshots go to OUT.
#   e2e_two.sh PROGRAM_FOLDER X_HELPER OUT LAN_NETNS_SCRIPT
# Exit 77 (skipped) without a display, xdotool, root or the daemons.
set -euo pipefail
[ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null || exit 77
[ "$(id -u)" -eq 0 ] && command -v avahi-daemon >/dev/null && command -v dbus-daemon >/dev/null ||
    exit 77
bin=$1 xhelper=$2 out=$3 netns=$4
mkdir -p "$out"
work=$(mktemp -d /tmp/vx-e2e2-XXXXXX)
id="e$$"
pids=()
cleanup() {
    stop_pids  # from e2e_lib.sh
    sleep 0.3
    "$netns" down "$id" "$work/ns" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/e2e_lib.sh"
own_display

"$netns" up "$id" "$work/ns" || fail "the two machines did not come up"
for m in a b; do
    mkdir -p "$work/$m"
    cp "$bin/vantorix" "$work/$m/"
    cp -r "$bin/Data" "$work/$m/Data"
done
# A runtime folder of the run's own: plain ctest runs leave XDG_RUNTIME_DIR unset.
mkdir -m 700 "$work/runtime"

# Starts the program on machine M; its pid in pid_M.
start_on() {
    local m=$1
    "$netns" exec "$id" "$work/ns" "$m" env DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$work/runtime" \
        "$work/$m/vantorix" >"$work/$m.out" 2>&1 &
    pids+=("$!")
    eval "pid_$m=$!"
}

echo "--- pc-a hosts"
start_on a
dialog_a=$(window '^Serverauswahl$' "$pid_a") || fail "no server dialog on pc-a"
xdotool windowmove "$dialog_a" 20 20
sleep 0.3
xdotool mousemove --window "$dialog_a" 32 212 click 1
lobby_a=$(window '^lobbyform' "$pid_a") || fail "no lobby on pc-a"
xdotool windowmove "$lobby_a" 0 0

echo "--- pc-b picks pc-a from its server list"
start_on b
dialog_b=$(window '^Serverauswahl$' "$pid_b") || fail "no server dialog on pc-b"
xdotool windowmove "$dialog_b" 600 20
# The first listing comes at once, maybe before pc-b's daemon has heard of pc-a; Update lists
# again once it has. The browse blocks the dialog, so the clicks after it wait their turn.
pc_a_known() {
    "$netns" exec "$id" "$work/ns" b avahi-browse -trp _workstation._tcp 2>/dev/null |
        grep -q '^=;.*;pc-a\.local;'
}
wait_for "$(run_pids)" 30 pc_a_known || fail "pc-b's daemon never found pc-a"
on_top "$dialog_b"
xdotool mousemove --window "$dialog_b" 140 212 click 1
sleep 2
"$xhelper" shot "$out/two-dialog.png"
# Both machines are listed, in the order found. A double click on pc-b itself finds no game:
# the error box comes, and the dialog again, with the other entry to try.
joined=""
for row in 0 1; do
    on_top "$dialog_b"
    xdotool mousemove --window "$dialog_b" 60 $((47 + 14 * row)) click --repeat 2 --delay 60 1
    for _ in $(seq $((100 * slowdown))); do
        if lobby_b=$(xdotool search --all --onlyvisible --pid "$pid_b" --name '^lobbyform' 2>/dev/null |
            head -1) && [ -n "$lobby_b" ]; then
            joined=yes
            break
        fi
        if box=$(xdotool search --all --onlyvisible --pid "$pid_b" --name '^Fehler' 2>/dev/null |
            head -1) && [ -n "$box" ]; then
            "$xhelper" close "$box"
            sleep 0.5
            break
        fi
        sleep 0.1
    done
    [ -n "$joined" ] && break
    dialog_b=$(window '^Serverauswahl$' "$pid_b") || fail "no server dialog after a failed join"
done
[ -n "$joined" ] || fail "pc-b did not join pc-a from the list"
xdotool windowmove "$lobby_b" 150 150
sleep 0.5
"$xhelper" shot "$out/two-lobbies.png"

echo "--- pc-a starts; both play"
on_top "$lobby_a"
xdotool mousemove --window "$lobby_a" 45 220 click 1
game_a=$(window '^Move:' "$pid_a") || fail "no game window on pc-a"
game_b=$(window '^Move:' "$pid_b") || fail "no game window on pc-b"
xdotool windowmove "$game_b" 320 280
sleep 1
for g in "$game_a" "$game_b"; do
    on_top "$g"
    xdotool key --window "$g" ctrl+a
    sleep 0.2
    xdotool mousemove --window "$g" 420 220 click 3
    sleep 0.5
done
on_top "$game_a"
xdotool mousemove --window "$game_a" 100 60 mousedown 1 mousemove --window "$game_a" 250 150 \
    mouseup 1
xdotool mousemove --window "$game_a" 300 120 click 3
sleep 2
"$xhelper" shot "$out/two-games.png"
kill -0 "$pid_a" && kill -0 "$pid_b" || fail "a program ended during the game"

echo "--- the host ends the game; the joiner has run every frame the host sent"
"$xhelper" close "$game_a"
lobby_a=$(window '^lobbyform' "$pid_a") || fail "no lobby on pc-a after the game"
replay_a=$work/a/UserFiles/Replays/Latest.vxr
replay_b=$work/b/UserFiles/Replays/Latest.vxr
same_size() { [ "$(stat -c %s "$replay_b")" = "$(stat -c %s "$replay_a")" ]; }
wait_for "$pid_a $pid_b" 10 same_size || true
kinds=$(replay_kinds "$replay_a")
for k in 1 3 4; do grep -qx "$k" <<<"$kinds" || fail "no command of kind $k from pc-a's replay"; done
echo "replay frames: $(sed -n 's/^frames //p' <<<"$kinds")"
cmp "$replay_a" "$replay_b" || fail "the two replays differ"
for m in a b; do
    logged_failure "$work/$m/UserFiles/log.txt" && fail "pc-$m logged a failure"
done

echo "--- pc-b leaves its game and its lobby, then pc-a its lobby; both end cleanly"
"$xhelper" close "$game_b"
lobby_b=$(window '^lobbyform' "$pid_b") || fail "no lobby on pc-b after its game"
"$xhelper" close "$lobby_b"
ended "$pid_b" "closing pc-b's lobby"
"$xhelper" close "$lobby_a"
ended "$pid_a" "closing pc-a's lobby"
echo "--- passed"
