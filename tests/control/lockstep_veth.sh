#!/usr/bin/env bash
# A host and a joiner as two machines: two network namespaces joined by a veth pair with
# link-local addresses. Both run FRAMES frames; their replays must agree byte for byte and
# their games end in the same state. Needs root for the namespaces (exit 77: skipped).
# VX_TEST_SLOWDOWN (the build's, set by CTest) stretches the limits for a sanitizer build.
#   lockstep_veth.sh PEER_EXE DATA_FOLDER [FRAMES]
set -euo pipefail
peer=$1 data=$2 frames=${3:-200}
slowdown=${VX_TEST_SLOWDOWN:-1}
[ "$(id -u)" -eq 0 ] || { echo "needs root for network namespaces"; exit 77; }
[ -n "${DISPLAY:-}" ] || { echo "needs the test display"; exit 77; }

id=$$
nsa=vxlsa$id nsb=vxlsb$id
ea=vxa$id eb=vxb$id
work=$(mktemp -d /tmp/vx-lockstep-XXXXXX)
cleanup() {
  [ -n "${pa:-}" ] && kill "$pa" 2>/dev/null || true
  [ -n "${pb:-}" ] && kill "$pb" 2>/dev/null || true
  ip netns del "$nsa" 2>/dev/null || true
  ip netns del "$nsb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

ip netns add "$nsa"
ip netns add "$nsb"
ip link add "$ea" type veth peer name "$eb"
ip link set "$ea" netns "$nsa"
ip link set "$eb" netns "$nsb"
ip -n "$nsa" addr add 169.254.213.1/24 dev "$ea"
ip -n "$nsb" addr add 169.254.213.2/24 dev "$eb"
for ns in "$nsa" "$nsb"; do ip -n "$ns" link set lo up; done
ip -n "$nsa" link set "$ea" up
ip -n "$nsb" link set "$eb" up
# The joiner reaches the host through the pair, not through any outside route.
route=$(ip -n "$nsb" route get 169.254.213.1)
[[ $route == *"dev $eb"* ]] || { echo "no route through the pair: $route"; exit 1; }

for who in host joiner; do
  mkdir -p "$work/$who"
  cp -r "$data" "$work/$who/Data"
  find "$work/$who/Data/Maps" -type f ! -name 'Kleinmond.vxm' -delete
done

show() { for f in "$work"/*.out "$work"/*/result.txt; do echo "--- $f"; cat "$f"; done 2>/dev/null; }
ip netns exec "$nsa" "$peer" "$work/host" host 1 "$frames" > "$work/host.out" 2>&1 & pa=$!
listen_by=$((SECONDS + 20 * slowdown))
until ip netns exec "$nsa" ss -ltn | grep -q ":6112 "; do
  [ $SECONDS -lt $listen_by ] || { echo "the host did not listen"; show; exit 1; }
  sleep 0.1
done
ip netns exec "$nsb" "$peer" "$work/joiner" join 169.254.213.1 "$frames" > "$work/joiner.out" 2>&1 & pb=$!
# The start with its windows may take a minute on a busy machine; after that the limit counts
# from the last time a replay grew.
recorded() { { stat -c %s "$work"/{host,joiner}/UserFiles/Replays/Latest.vxr 2>/dev/null || true; } | paste -sd+; }
deadline=$((SECONDS + 60 * slowdown)) last=
while kill -0 "$pa" 2>/dev/null || kill -0 "$pb" 2>/dev/null; do
  now=$(recorded)
  [ "$now" = "$last" ] || { last=$now; deadline=$((SECONDS + 60 * slowdown)); }
  [ $SECONDS -lt $deadline ] || { echo "the peers did not end"; show; exit 1; }
  sleep 0.2
done
ra=0 rb=0
wait "$pa" || ra=$?
wait "$pb" || rb=$?
pa= pb=
[ "$ra" -eq 0 ] && [ "$rb" -eq 0 ] || { echo "exit codes $ra $rb"; show; exit 1; }
cat "$work/host/result.txt" "$work/joiner/result.txt"
grep -qx "frames $frames" "$work/host/result.txt"
cmp "$work/host/result.txt" "$work/joiner/result.txt"
cmp "$work/host/UserFiles/Replays/Latest.vxr" "$work/joiner/UserFiles/Replays/Latest.vxr"
size=$(stat -c %s "$work/host/UserFiles/Replays/Latest.vxr")
[ "$size" -ge $((frames * 9)) ]
echo "identical replays of $size bytes"
