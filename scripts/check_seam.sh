#!/usr/bin/env bash
# Fails when a program's, the formats' or the tests' own source includes an SDL or FluidSynth
# header: only pc/ talks to those libraries (its host library links them privately, so such an
# include would not even find the header through the build, but <SDL2/SDL.h> would).
set -euo pipefail
cd "$(dirname "$0")/.."
dirs=()
for d in */; do
  case "$d" in pc/ | build*/) continue ;; esac
  dirs+=("$d")
done
if grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL2/)?SDL[A-Za-z0-9_]*\.h[>"]|^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]fluidsynth' \
    --include='*.cpp' --include='*.h' "${dirs[@]}"; then
  echo "check_seam: SDL or FluidSynth included outside pc/ (above)" >&2
  exit 1
fi
echo "check_seam: no SDL or FluidSynth outside pc/"
