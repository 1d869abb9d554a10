#!/usr/bin/env bash
# Sets everything up, builds the suite and plays the demo game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
if [ -d build/demo/game ] && [ -x build/bin/vek ]; then
  cd build/demo/game
  exec ../../bin/vek
fi
echo "Built the suite into build/bin. The demo game is not part of this build yet."
