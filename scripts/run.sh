#!/usr/bin/env bash
# Installs what is needed, builds, and starts the game (arguments go to the game).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"$(nproc)"
if [ ! -x build/bin/vantorix ]; then
  echo "The game program is not built yet; the map editor is build/bin/cindrel_editor."
  exit 0
fi
exec build/bin/vantorix "$@"
