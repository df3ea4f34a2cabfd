#!/usr/bin/env bash
# Runs a command on an X server of its own, started the way every test display is, with one
# screen of SCREEN; the command's exit code is the script's.
#   own_display.sh SCREEN COMMAND [ARGUMENTS...]
set -euo pipefail
screen=$1; shift
source "$(dirname "$0")/../../../scripts/x-display.sh"
start_x_display "" 0 "$screen" || exit 1
trap 'stop_x_display "$x_display_pid"' EXIT
DISPLAY=":$x_display_number" "$@"
