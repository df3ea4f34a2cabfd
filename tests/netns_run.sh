#!/usr/bin/env bash
# Runs a command in a network namespace of its own with only loopback, brought up: the fixed game
# port is free there, and parallel tests never meet each other's sockets.
set -euo pipefail
if [ "$(id -u)" -eq 0 ]; then
  exec unshare -n -- bash -c 'ip link set lo up && exec "$@"' netns_run "$@"
fi
exec unshare -rn -- bash -c 'ip link set lo up && exec "$@"' netns_run "$@"
