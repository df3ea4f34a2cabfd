#!/usr/bin/env bash
# Installs what the game and the editor need, builds only the two programs (with their Data
# folder and generated art), and starts the game (arguments go to the game). The test command,
# scripts/test.sh, shares the build folder and turns tests and benchmarks back on.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTORIX_TESTS=OFF -DVANTORIX_BENCH=OFF \
  > /dev/null
cmake --build build -j"$(nproc)" --target vantorix cindrel_editor
exec build/bin/vantorix "$@"
