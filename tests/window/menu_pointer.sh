#!/usr/bin/env bash
# No half-drawn frame: samples 100 frames of vek's options menu in the real window under Xvfb
# and finds the pointer (the blue arrow before START NEW GAME) in every one. The menu draws its
# box over the pointer and puts the pointer back before its retrace wait; a frame shown from
# the key read in between would lack it.
#
#   tests/window/menu_pointer.sh BIN_DIR GAME_DIR   (GAME_DIR: the demo game, build/demo/game)
#
# run.sh runs it last, on its virtual X server.
set -euo pipefail

bin=$(cd "${1:?usage: $0 BIN_DIR GAME_DIR}" && pwd)
game=$(cd "${2:?usage: $0 BIN_DIR GAME_DIR}" && pwd)

. "$(dirname "$0")/common.sh"

under_xvfb 120 "$0" "$bin" "$game"
vek=
make_work "menu pointer test" vek
fail() { echo "menu pointer test: FAILED: $*" >&2; exit 1; }

cp -r "$game" "$work/game"
(cd "$work/game" && SDL_AUDIODRIVER=dummy "$bin/vek" </dev/null >"$work/log" 2>"$work/err") &
vek=$!
find_window vek

# Past the intro and the loading pause to the title, then into the options menu.
for i in $(seq 150); do
  sleep 0.1
  xdotool key x
  xwd -silent -id "$wid" | convert xwd:- -sample '320x200!' "$work/now.png"
  # The menu's frame: its red background inside the box.
  [ "$(convert "$work/now.png" -format '%[pixel:p{12,44}]' info:)" = "srgb(170,0,0)" ] && break
done
sleep 0.5

# The pointer's cell: row 12, column 10 of the 40 columns.
missing=0
for i in $(seq 100); do
  xwd -silent -id "$wid" | convert xwd:- -sample '320x200!' -crop 8x8+72+88 +repage "$work/cell-$i.png"
  blue=$(convert "$work/cell-$i.png" -fill black +opaque 'srgb(85,85,255)' -format '%[fx:maxima.b>0]' info:)
  [ "$blue" = 1 ] || missing=$((missing + 1))
done
[ "$missing" = 0 ] || fail "$missing of 100 sampled frames of the options menu lack the pointer"
echo "menu pointer test: the pointer is in all of 100 sampled frames"
