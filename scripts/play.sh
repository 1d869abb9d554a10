#!/usr/bin/env bash
# Sets everything up, builds the suite (which makes the demo game in build/demo/game) and plays
# the demo game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
# The engine plays the game in its current directory.
cd build/demo/game
exec ../../bin/vek
