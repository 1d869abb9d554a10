#!/usr/bin/env bash
# Text screens that follow the window are shown in it, under a virtual X server:
#  - vek plays into the demo game's first map, walks off its east edge to a map that is gone, and
#    shows "Unexpected error #84" in the same window (screenshot compared with the text screen as
#    drawn from its lines and colours); Enter there ends it with 1, temp.vsv gone, the same lines
#    on standard output; run again in a terminal (tmux), closing the window on that screen ends
#    it with 1 too, and the terminal shows the screen's lines;
#  - vek's closing screen, reached from the options menu in the window, leaves its lines in the
#    terminal (tmux) after the end, and what was typed into the terminal meanwhile never reaches
#    the shell;
#  - celldraw's standard failure message after its graphics screen (a save into a directory that
#    does not exist) stands in the window and waits there for a key;
#  - hubmenu, lorepad and lorepeek, which never enter a graphics mode, open no window.
#
#   tests/window/text_screens.sh BIN_DIR GAME_DIR   (GAME_DIR: the demo game, build/demo/game;
#                                                    VEK_WINDOW_TEST_KEEP=1 keeps the screenshots)
set -euo pipefail

bin=$(cd "${1:?usage: $0 BIN_DIR GAME_DIR}" && pwd)
game=$(cd "${2:?usage: $0 BIN_DIR GAME_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
. "$here/common.sh"

under_xvfb 150 "$0" "$bin" "$game"
pid=
make_work "text screens test" pid
# A tmux server of our own, for the runs in a terminal.
tmux_socket="vek-text-screens-$$"
tmux_() { timeout 10 tmux -L "$tmux_socket" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true; remove_work' EXIT

fail() {
  echo "text screens test: FAILED: $*" >&2
  for f in "$work"/*.out "$work"/*.err; do
    [ -s "$f" ] && sed "s|^|  $(basename "$f"): |" "$f" >&2
  done
  exit 1
}
step() { echo "text screens test: $*"; }
x() { timeout 10 xdotool "$@" || fail "xdotool $*"; }

# Starts PROGRAM in DIRECTORY (standard input from /dev/null, output to NAME.out and NAME.err)
# and waits for its window.
start() {
  local name=$1 directory=$2 program=$3
  (cd "$directory" && SDL_AUDIODRIVER=dummy "$bin/$program" </dev/null >"$work/$name.out" 2>"$work/$name.err") &
  pid=$!
  find_window "$program"
}

# Starts PROGRAM in DIRECTORY in an 80 x 25 terminal (tmux session t), and waits for its window.
# Its exit status goes to NAME.status.
start_in_terminal() {
  local name=$1 directory=$2 program=$3
  rm -f "$work/$name.status"
  tmux_ kill-session -t t 2>/dev/null || true
  tmux_ new-session -d -s t -x 80 -y 25 \
    "cd '$directory' && SDL_AUDIODRIVER=dummy '$bin/$program' 2>'$work/$name.err'; echo \$? >'$work/$name.status'; read -r -t 2 rest; printf '%s' \"\$rest\" >'$work/$name.rest'; sleep 60" ||
    fail "tmux did not start"
  pid=
  status_file="$work/$name.status"
  find_window "$program"
}

running() {
  if [ -n "$pid" ]; then kill -0 "$pid" 2>/dev/null; else [ ! -s "$status_file" ]; fi
}

# Waits for the program started last to end by itself; its exit status in $status.
wait_for_end() {
  local i
  for ((i = 0; i < 100; i++)); do
    if [ -z "$pid" ] && [ -s "$status_file" ]; then
      status=$(cat "$status_file")
      return 0
    fi
    if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
      status=0
      wait "$pid" || status=$?
      pid=
      return 0
    fi
    sleep 0.1
  done
  fail "the program did not end"
}

still_running() { running || fail "$1"; }

# The terminal's rows as they stand, without the blanks at their ends.
pane() { tmux_ capture-pane -p -t t | sed 's/ *$//'; }

# Every line of FILE stands in the terminal, in its order.
in_terminal() {
  local file=$1 what=$2
  pane >"$work/pane.txt"
  sed 's/ *$//' "$file" | grep -v '^$' >"$work/want.txt"
  grep -xF -f "$work/want.txt" "$work/pane.txt" >"$work/found.txt" || true
  diff -u "$work/want.txt" "$work/found.txt" >&2 || { cat "$work/pane.txt" >&2; fail "$what"; }
}

shot() { timeout 10 xwd -silent -id "$wid" | convert xwd:- "$work/$1.png" || fail "no screenshot $1"; }

# Past the intro and the loading pause to the title, then into the options menu (its red
# background inside the box).
to_options_menu() {
  local i
  for i in $(seq 250); do
    sleep 0.1
    x key x
    timeout 10 xwd -silent -id "$wid" | convert xwd:- -sample '320x200!' "$work/now.png"
    [ "$(convert "$work/now.png" -format '%[pixel:p{12,44}]' info:)" = "srgb(170,0,0)" ] && return 0
  done
  fail "the options menu never showed"
}

# ---- vek: a map that is gone, reached through an edge exit --------------------------------------
mkdir -p "$work/game"
cp -r "$game/." "$work/game/"
# Brookvale without its hidden monsters, so that no battle stands in the way of the walk east;
# the meadow it leads to is gone.
grep -v '^encounters\|^monsters' "$source_dir/demo/maps/village.txt" >"$work/village.txt"
"$bin/atlaspad" "$work/village.txt" "$work/game/village.map" >/dev/null || fail "atlaspad"
rm "$work/game/meadow.map"

# The screen that a map gone from the game shows, as lines and colours and as its picture.
cat >"$work/screen84.txt" <<'EOF'
7
4 Unexpected error #84
4 This is a VEK run-time error and occured due to a bug in the game.
7
14 A map file addressed in the game does not exist!
15 Please besure that all map files exist and 
15 are in the correct directory.
EOF
"$bin/text_picture" "$work/expected84.ppm" <"$work/screen84.txt" || fail "text_picture"
convert "$work/expected84.ppm" "$work/expected84.png"
sed 's/^[0-9]* \{0,1\}//' "$work/screen84.txt" >"$work/lines84.txt"

# From the options menu into the village, then east off its edge to the meadow that is gone;
# returns once the window shows the error screen as expected84.png has it.
walk_to_the_missing_map() {
  local i diff matched=
  to_options_menu
  sleep 0.3
  x key Return
  sleep 0.5
  x type --delay 60 Aria
  x key Return
  sleep 1
  [ -e "$work/game/temp.vsv" ] || fail "no temp.vsv while the game runs"
  # From the start cell (8, 10) up the path to the road on row 6 and along it off the east edge.
  x key --delay 150 Up Up Up Up
  x key --delay 150 Right Right Right Right Right Right Right Right Right Right Right Right Right
  # 960 x 720 at the window's first size: the 640 x 400 text screen at 4:3, sampled back exactly.
  for i in $(seq 40); do
    sleep 0.25
    still_running "vek ended before its error screen showed"
    shot error84
    convert "$work/error84.png" -crop 960x720+0+0 +repage -sample '640x400!' "$work/error84-small.png"
    diff=$(compare -metric AE "$work/error84-small.png" "$work/expected84.png" null: 2>&1) || true
    if [ "$diff" = 0 ]; then matched=1; break; fi
  done
  [ -n "$matched" ] || fail "the window never showed the error screen: $diff pixels differ"
  [ "$(timeout 10 xdotool search --onlyvisible --name '^vek$' | head -n 1)" = "$wid" ] ||
    fail "the error screen is not in the window the game was played in"
}

step "vek: into the village, then east to the meadow that is gone"
start vek "$work/game" vek
walk_to_the_missing_map
step "vek: the error screen is in the game's window, in its colours"

# Only Enter ends it, and only Enter pressed in the window.
x key --delay 100 x space Escape
sleep 0.5
still_running "a key other than Enter ended the error screen"
[ -e "$work/game/temp.vsv" ] || fail "temp.vsv gone before Enter"
x key Return
wait_for_end
[ "$status" = 1 ] || fail "vek ended with $status after its error screen, not 1"
[ ! -e "$work/game/temp.vsv" ] || fail "temp.vsv outlived the error screen"
tail -n 6 "$work/lines84.txt" >"$work/lines84-tail.txt"
tail -n 6 "$work/vek.out" >"$work/vek-tail.txt"
diff -u "$work/lines84-tail.txt" "$work/vek-tail.txt" >&2 || fail "the error screen's lines are not the last on standard output"
step "vek: Enter in the window ended it with 1, temp.vsv gone, the screen's lines on standard output"

step "vek in a terminal: the same screen, then its window closed"
start_in_terminal vek-tty "$work/game" vek
walk_to_the_missing_map
in_terminal "$work/lines84.txt" "the error screen's lines are not in the terminal"
"$bin/window_probe" --close "$wid" || fail "could not ask the window to close"
wait_for_end
[ "$status" = 1 ] || fail "vek ended with $status when its window closed on the error screen, not 1"
[ ! -e "$work/game/temp.vsv" ] || fail "temp.vsv outlived the error screen"
in_terminal "$work/lines84.txt" "the error screen's lines did not stay in the terminal"
step "vek in a terminal: the screen's lines in it; closing the window ended it with 1, temp.vsv gone"

# ---- vek: the closing screen from the options menu ---------------------------------------------
step "vek in a terminal: EXIT GAME from the options menu in the window"
start_in_terminal vek-exit "$work/game" vek
# Typed into the terminal while the window has the player's eyes: it must not reach the shell.
tmux_ send-keys -t t 'stray' Enter
to_options_menu
sleep 0.3
x key --delay 300 Up Return
wait_for_end
[ "$status" = 0 ] || fail "vek ended with $status after its closing screen, not 0"
cat >"$work/closing.txt" <<'EOF'
Thank you for using VEK
Visit our website at:
https://vek-suite.example.org
Or our forum at:
https://vek-suite.example.org/forum
for VEK updates and other games.
EOF
in_terminal "$work/closing.txt" "the closing screen's lines are not in the terminal after the end"
for i in $(seq 50); do [ -e "$work/vek-exit.rest" ] && break; sleep 0.1; done
[ -e "$work/vek-exit.rest" ] || fail "the shell after vek never read its input"
[ ! -s "$work/vek-exit.rest" ] || fail "what was typed into the terminal during the game reached the shell: $(cat "$work/vek-exit.rest")"
step "vek in a terminal: the closing screen's lines stay in it after the end, nothing typed meanwhile reaches the shell"

# ---- celldraw: the standard failure message waits in the window --------------------------------
step "celldraw: a sprite saved into a directory that does not exist"
mkdir -p "$work/editor"
start celldraw "$work/editor" celldraw
sleep 0.5
x key Escape
sleep 0.3
x key y
sleep 0.3
x key s
sleep 0.3
x type --delay 60 'nodir/ego.vsp'
x key Return
sleep 1.5
still_running "celldraw ended without waiting for a key after its failure message"
shot failure
# "Hit any key to return to system" on row 24 of the 40 columns, in white, below the message.
convert "$work/failure.png" -crop 960x720+0+0 +repage -sample '320x200!' "$work/failure-small.png"
white=$(convert "$work/failure-small.png" -crop 248x8+0+184 +repage -fill black +opaque white -format '%[fx:mean>0]' info:)
[ "$white" = 1 ] || fail "no text on the window's last text row while the message waits"
grep -q '^Path not found in line No line number in module CELLDRAW at address [0-9A-F]\{4\}:[0-9A-F]\{4\}$' "$work/celldraw.err" ||
  fail "the failure message is not on the terminal's side"
x key space
wait_for_end
[ "$status" = 1 ] || fail "celldraw ended with $status after its failure, not 1"
step "celldraw: the message waited in the window for a key, and is on standard error"

# ---- programs without a graphics mode open no window -------------------------------------------
for program in hubmenu lorepad lorepeek; do
  mkdir -p "$work/$program"
  rm -f "$work/fifo"
  mkfifo "$work/fifo"
  (cd "$work/$program" && SDL_AUDIODRIVER=dummy "$bin/$program" <"$work/fifo" >"$work/$program.out" 2>"$work/$program.err") &
  pid=$!
  # Held open, so that the program waits at its first question instead of seeing the input end.
  exec 9>"$work/fifo"
  sleep 1.5
  windows=$(xdotool search --name "^$program\$" 2>/dev/null || true)
  exec 9>&-
  [ -z "$windows" ] || fail "$program opened a window"
  wait_for_end
  [ -s "$work/$program.out" ] || fail "$program wrote nothing to the terminal"
done
step "hubmenu, lorepad and lorepeek: no window, their text on the terminal"
step "all passed"
