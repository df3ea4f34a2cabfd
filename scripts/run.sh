#!/usr/bin/env bash
# Installs what is needed, builds, and starts the game (arguments go to the game).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"$(nproc)"
exec build/bin/vantorix "$@"
