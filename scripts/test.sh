#!/usr/bin/env bash
# Sets everything up and runs every test: the normal build, the sanitizer build, the fuzzers for a
# bounded time and the real-window test under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

scripts/setup.sh

echo "== the seam"
scripts/check_seam.sh

echo "== build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== sanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEK_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
echo "== sanitizer tests"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== thread sanitizer build (music)"
# Only what the music tests need: the PC's tests and the music probe they run.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEK_TSAN=ON >/dev/null
cmake --build build-tsan -j "$jobs" --target pc_tests music_probe
echo "== thread sanitizer tests (music)"
# FluidSynth's OpenMP pool is not instrumented, so its own threads would only give false reports:
# one rendering thread, the audio one, is what these tests are about.
OMP_NUM_THREADS=1 TSAN_OPTIONS=halt_on_error=1:exitcode=66 \
  build-tsan/bin/pc_tests --gtest_filter='Synth*:Music*:Midi*'

echo "== fuzzers"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEK_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs"
for f in build-fuzz/bin/*_fuzz; do
  [ -x "$f" ] || continue
  echo "-- $(basename "$f")"
  mkdir -p "build-fuzz/corpus/$(basename "$f")"
  "$f" -max_total_time="${VEK_FUZZ_SECONDS:-60}" -rss_limit_mb=2048 "build-fuzz/corpus/$(basename "$f")" 2>&1 | tail -n 3
done

if [ -x tests/window/run.sh ]; then
  echo "== real window"
  tests/window/run.sh "$root/build/bin"
fi
echo "== all tests passed"
