#!/usr/bin/env bash
# The real window under a virtual X server: opens it through window_probe, compares screenshots
# (scaled back to 320 x 200) with the framebuffer, letterboxed after a resize too, sends keys, a
# typed line and mouse clicks with xdotool and checks what the program got, then closes the window
# the way a window manager does and checks that the program ended normally; then the text screens
# that follow a window (text_screens.sh), and vek's options menu with its pointer in every sampled
# frame (menu_pointer.sh).
#
#   tests/window/run.sh BIN_DIR      (VEK_WINDOW_TEST_KEEP=1 keeps the screenshots)
set -euo pipefail

bin=$(cd "${1:?usage: $0 BIN_DIR}" && pwd)
probe_exe="$bin/window_probe"
. "$(dirname "$0")/common.sh"

if [ -z "${VEK_WINDOW_TEST_INNER:-}" ]; then
  for tool in xvfb-run xauth xdotool xwd convert compare timeout evilwm; do
    command -v "$tool" >/dev/null || { echo "window test: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
  done
  [ -x "$probe_exe" ] || { echo "window test: $probe_exe not built" >&2; exit 1; }
  [ -x "$bin/pc_tests" ] || { echo "window test: $bin/pc_tests not built" >&2; exit 1; }
fi
under_xvfb 180 "$0" "$bin"
probe=
make_work "window test" probe

fail() {
  echo "window test: FAILED: $*" >&2
  if [ -s "$work/log" ]; then sed 's/^/  probe said: /' "$work/log" >&2; fi
  if [ -s "$work/err" ]; then sed 's/^/  probe stderr: /' "$work/err" >&2; fi
  exit 1
}
step() { echo "window test: $*"; }
x() { timeout 10 xdotool "$@" || fail "xdotool $*"; }

start_probe() {
  : >"$work/log"
  # No audio device is wanted here; a missing one must not matter either.
  SDL_AUDIODRIVER=dummy "$probe_exe" "$work/expected.ppm" >"$work/log" 2>"$work/err" &
  probe=$!
  wait_for_line ready 15
  wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^window_probe$' | head -n 1) || true
  [ -n "$wid" ] || fail "no visible window titled window_probe"
  x windowfocus --sync "$wid"
}

wait_for_line() {
  local line=$1 tenths=$(($2 * 10)) i
  for ((i = 0; i < tenths; i++)); do
    grep -qxF -- "$line" "$work/log" && return 0
    kill -0 "$probe" 2>/dev/null || fail "the probe ended before saying '$line'"
    sleep 0.1
  done
  fail "timed out waiting for '$line'"
}

wait_for_end() {
  local i status=0
  for ((i = 0; i < 100; i++)); do
    if ! kill -0 "$probe" 2>/dev/null; then
      wait "$probe" || status=$?
      probe=
      [ "$status" -eq 0 ] || fail "the probe ended with status $status"
      return 0
    fi
    sleep 0.1
  done
  fail "the probe did not end"
}

# The window manager takes a moment to change the window's size.
wait_for_geometry() {
  local want=$1 what=$2 i geometry=
  for i in $(seq 50); do
    geometry=$(timeout 10 xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')
    [ "$geometry" = "$want" ] && return 0
    sleep 0.1
  done
  fail "$what: the window is $geometry, not $want"
}

# Screenshot of the window; the part GEOMETRY (WxH+X+Y) is where the 4:3 picture must be. A busy
# machine may take a moment to present, so a mismatch is looked at again before it counts.
check_picture() {
  local name=$1 geometry=$2 attempt problem
  for attempt in 1 2 3 4 5; do
    sleep 0.4
    problem=$(picture_problem "$name" "$geometry") && { step "$name: picture matches the framebuffer"; return 0; }
  done
  fail "$name: $problem"
}

picture_problem() {
  local name=$1 geometry=$2 diff hot inside
  timeout 10 xwd -silent -id "$wid" | convert xwd:- "$work/$name.png" || { echo "no screenshot"; return 1; }
  convert "$work/expected.ppm" "$work/expected.png"
  convert "$work/$name.png" -crop "$geometry" +repage -sample '320x200!' "$work/$name-small.png"
  # The mouse cursor stands in the bottom right corner: everything above it is exact.
  diff=$(compare -metric AE -extract 320x190+0+0 "$work/$name-small.png" "$work/expected.png" null: 2>&1) || true
  [ "$diff" = 0 ] || { echo "$diff pixels differ from the framebuffer"; return 1; }
  # The arrow's black outline at its hot spot, its white inside one pixel further.
  hot=$(convert "$work/$name-small.png" -format '%[pixel:p{310,194}]' info:)
  inside=$(convert "$work/$name-small.png" -format '%[pixel:p{311,195}]' info:)
  [ "$hot" = "srgb(0,0,0)" ] && [ "$inside" = "srgb(255,255,255)" ] ||
    { echo "no mouse arrow at its place ($hot, $inside)"; return 1; }
}

# ---- the window's own tests: presents counted, clicks kept ----------------------------------------
step "the window's unit tests under the display"
"$bin/pc_tests" --gtest_filter='SdlWindowTest.*' >"$work/unit" 2>&1 || { cat "$work/unit" >&2; fail "pc_tests SdlWindowTest"; }
! grep -q SKIPPED "$work/unit" || { cat "$work/unit" >&2; fail "SdlWindowTest skipped under the display"; }

# ---- one run: picture, keys, typed line, clicks, resize -----------------------------------------
step "starting the probe"
start_probe
x windowmove --sync "$wid" 0 0
geometry=$(timeout 10 xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')
[ "$geometry" = "960x720" ] || fail "window is $geometry, not 960x720"

# Game pixel (310, 194) is window pixel (930, 700) at three times 320 x 240.
x mousemove --window "$wid" 930 700
check_picture first 960x720+0+0

x type --delay 40 'aZ1!'
x key --delay 40 Return Escape Up F1 F12 Tab BackSpace Home KP_Enter
x mousemove --window "$wid" 480 360 click 1
sleep 0.2
x mousemove --window "$wid" 150 90 click 3
sleep 0.2
x key l
wait_for_line "key 108" 5
x type --delay 40 'Hi there'
x key --delay 40 BackSpace Return
wait_for_line "line Hi ther" 5

# Wider than 4:3: bars left and right, the picture 960 x 720 in the middle.
x windowsize --sync "$wid" 1280 720
x mousemove --window "$wid" $((160 + 930)) 700
check_picture wide 960x720+160+0
bar=$(convert "$work/wide.png" -crop 160x720+0+0 -format '%[fx:maxima.r+maxima.g+maxima.b]' info:)
[ "$bar" = 0 ] || fail "the letterbox bar is not black"

# A size no whole scale fits: 1000 x 750 in the middle, nearest-neighbour still exact.
x windowsize --sync "$wid" 1000 800
# Game pixel (310, 194): logical (310, 233), at 3.125 times and 25 down: window (970, 754).
x mousemove --window "$wid" 970 754
check_picture odd 1000x750+0+25

# Alt+Enter toggles fullscreen and is no key for the program. (Without a window manager the
# virtual server cannot really go fullscreen, so only that comes last.)
x key --delay 200 alt+Return alt+Return
x key q
wait_for_end
cat >"$work/expected.log" <<'EOF'
ready
key 97
key 90
key 49
key 33
key 13
key 27
key 0 72
key 0 59
key 0 134
key 9
key 8
key 0 71
key 13
click 320 100 1
click 100 25 2
key 108
line Hi ther
key 113
end 0
EOF
diff -u "$work/expected.log" "$work/log" >&2 || fail "the probe did not get the keys and clicks that were sent"
step "keys, typed line and clicks arrived as sent (Alt+Enter gave no key)"

# ---- a second run: closing the window ends the program its ordinary way -------------------------
start_probe
"$probe_exe" --close "$wid" || fail "could not ask the window to close"
wait_for_end
[ "$(tail -n 1 "$work/log")" = "end 0" ] || fail "closing the window did not end the program with 0"
step "closing the window ended the program"
# ---- the editor: zero-length clicks on its grid and on a colour arrow --------------------------
# xdotool's click presses and lets go at once; each must count, once.
editor_exe="$bin/celldraw"
mkdir -p "$work/editor"
(cd "$work/editor" && SDL_AUDIODRIVER=dummy "$editor_exe" </dev/null >"$work/log" 2>"$work/err") &
probe=$!
find_window celldraw
sleep 0.5
# Window pixels at three times across and 3.6 down: grid cell (1, 1) is screen pixel (5, 5),
# the up arrow (10, 138), cell (2, 1) (9, 5).
x mousemove --window "$wid" 16 19 click 1
sleep 0.3
x mousemove --window "$wid" 31 499 click 1
sleep 0.3
x mousemove --window "$wid" 28 19 click 1
sleep 0.3
x mousemove --window "$wid" 600 680
sleep 0.5
timeout 10 xwd -silent -id "$wid" | convert xwd:- -sample '320x200!' "$work/editor.png" || fail "no screenshot of the editor"
pixel() { convert "$work/editor.png" -format "%[pixel:p{$1,$2}]" info:; }
# Colour 1 where the first click painted, colour 2 (one step up) where the last did, nothing on
# the cells around them, and colour 2 in the colour line's swatch.
[ "$(pixel 6 6)" = "srgb(0,0,170)" ] || fail "the first click painted $(pixel 6 6), not colour 1"
[ "$(pixel 10 6)" = "srgb(0,170,0)" ] || fail "the click after one on the up arrow painted $(pixel 10 6), not colour 2"
for cell in "14 6" "6 10" "10 10"; do
  [ "$(pixel $cell)" = "srgb(0,0,0)" ] || fail "cell at $cell was painted: $(pixel $cell)"
done
[ "$(pixel 60 108)" = "srgb(0,170,0)" ] || fail "the colour line shows $(pixel 60 108), not colour 2"
x key Escape
sleep 0.3
x key n
wait_for_end
step "editor: each zero-length click painted one cell or stepped the colour once"

# ---- a third run under a window manager: Alt+Enter to fullscreen and back -----------------------
# The virtual server alone cannot go fullscreen; a small window manager can. (It needs a font;
# "fixed" is the server's own.)
evilwm -fn fixed >"$work/wm.log" 2>&1 &
wm=$!
sleep 0.5
kill -0 "$wm" 2>/dev/null || { cat "$work/wm.log" >&2; fail "the window manager did not start"; }
start_probe
x key alt+Return
wait_for_geometry 1280x1024 "Alt+Enter"
# Game pixel (310, 194) at 4 times across and 4.8 down, 32 below the top.
x mousemove --window "$wid" 1241 964
check_picture fullscreen 1280x960+0+32
x key alt+Return
wait_for_geometry 960x720 "Alt+Enter again"
x mousemove --window "$wid" 930 700
check_picture windowed-again 960x720+0+0
x key q
wait_for_end
kill "$wm" 2>/dev/null || true
step "Alt+Enter twice: the whole picture at the window's size each time"

# ---- text screens after the window, in the window (their own script, on the same server) ------
game="$bin/../demo/game"
[ -d "$game" ] || fail "the demo game is not built ($game)"
"$(dirname "$0")/text_screens.sh" "$bin" "$game" || fail "text screens after the window"

# ---- no half-drawn frame: vek's options menu, 100 frames sampled (its own script, same server) --
"$(dirname "$0")/menu_pointer.sh" "$bin" "$game" || fail "the options menu showed a frame without its pointer"
step "all passed"
