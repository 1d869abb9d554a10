#!/usr/bin/env bash
# The real programs at their waiting screens, in a real window under Xvfb and in a terminal (a
# tmux pseudo-terminal): for each, the processor share over SECONDS (all threads, from
# /proc/PID/stat), the resident memory, the time from launch to the first picture, the time from
# a key to the changed picture, and the time to end from the last key and from SIGTERM.
#
#   bench/programs.sh BIN_DIR GAME_DIR [SECONDS]     (build with -DVEK_BENCHMARKS=ON first, for
#                                                     window_watch; GAME_DIR e.g. build/demo/game)
#
# Not a test: the figures depend on the machine and its load, which it prints first.
set -euo pipefail

bin=$(cd "${1:?usage: $0 BIN_DIR GAME_DIR [SECONDS]}" && pwd)
game=$(cd "${2:?usage: $0 BIN_DIR GAME_DIR [SECONDS]}" && pwd)
seconds=${3:-5}

if [ -z "${VEK_BENCH_INNER:-}" ]; then
  for tool in xvfb-run xdotool tmux; do
    command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
  done
  [ -x "$bin/window_watch" ] || { echo "$bin/window_watch not built (-DVEK_BENCHMARKS=ON)" >&2; exit 1; }
  export VEK_BENCH_INNER=1
  unset SDL_VIDEODRIVER WAYLAND_DISPLAY
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" "$0" "$@"
fi

# The songs really play: through SDL's dummy device, which pulls samples in real time.
export SDL_AUDIODRIVER=dummy
work=$(mktemp -d)
tmux_socket="$work/tmux"
cleanup() {
  tmux -S "$tmux_socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The processor time of all the process's threads, in nanoseconds (the scheduler's own count,
# finer than the clock ticks of /proc/PID/stat).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ t += $1 } END { print t + 0 }'; }
# The same for SDL's audio thread alone, where the synthesizer renders the song.
audio_ns() {
  local task t=0
  for task in /proc/"$1"/task/*; do
    case "$(cat "$task/comm" 2>/dev/null)" in SDLAudio*) t=$((t + $(awk '{print $1}' "$task/schedstat"))) ;; esac
  done
  echo "$t"
}
alive() { [ -e "/proc/$1" ] && [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" != Z ]; }
# The share of one core over SECONDS, and of it the audio thread's when there is one.
cpu_share() {
  local pid=$1 t0 t1 a0 a1
  t0=$(cpu_ns "$pid")
  a0=$(audio_ns "$pid")
  sleep "$seconds"
  t1=$(cpu_ns "$pid")
  a1=$(audio_ns "$pid")
  awk -v d=$((t1 - t0)) -v a=$((a1 - a0)) -v s="$seconds" 'BEGIN {
    printf "%.2f %%", 100 * d / 1e9 / s
    if (a > 0) printf " (audio thread %.2f %%)", 100 * a / 1e9 / s
  }'
}
rss_mb() { awk '/VmRSS/ { printf "%.0f MB", $2 / 1024 }' "/proc/$1/status"; }
# Milliseconds from the last key (a keysym for xdotool) or from SIGTERM until PID has ended.
ms_to_end() {
  local pid=$1 how=$2 t0
  t0=$(date +%s%N)
  if [ "$how" = SIGTERM ]; then kill -TERM "$pid"; else xdotool key "$how"; fi
  while alive "$pid"; do sleep 0.001; done
  echo $((($(date +%s%N) - t0) / 1000000))
}
row() { printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$@"; }

launch_window() {  # TITLE DIR CMD...: sets pid and first
  local title=$1 dir=$2 out
  shift 2
  out=$(cd "$dir" && "$bin/window_watch" launch "$title" "$@" </dev/null 2>/dev/null)
  pid=$(echo "$out" | awk '{print $2}')
  first=$(echo "$out" | awk '{printf "%.0f ms", $4}')
  wid=$(xdotool search --onlyvisible --name "^$title\$" | head -n 1)
  xdotool windowfocus --sync "$wid"
}
latency() {  # TITLE KEY1 KEY2
  "$bin/window_watch" keys "$1" "$2" "$3" 20 | awk '{printf "median %.1f ms, worst %.1f ms", $6, $8}'
}

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "| program, screen | where | CPU (all threads) | resident | launch to first picture | key to picture | time to end |"
echo "|---|---|---|---|---|---|---|"

# ---- vek: title, options menu, map ------------------------------------------------------------
launch_window vek "$game" "$bin/vek"
sleep 9  # the intro and the loading pause
row "vek, title (song playing)" window "$(cpu_share "$pid")" "$(rss_mb "$pid")" "$first" "" ""
xdotool key x
sleep 1
menu_cpu=$(cpu_share "$pid")
menu_rss=$(rss_mb "$pid")
menu_keys=$(latency vek Down Up)
xdotool key Up
sleep 0.3
row "vek, options menu (song playing)" window "$menu_cpu" "$menu_rss" "$first" "$menu_keys" "$(ms_to_end "$pid" Return) ms after EXIT GAME"


launch_window vek "$game" "$bin/vek"
sleep 9
xdotool key x
sleep 1
xdotool key Return
sleep 1
xdotool type --delay 30 Hero
xdotool key Return
sleep 2
map_cpu=$(cpu_share "$pid")
map_rss=$(rss_mb "$pid")
row "vek, on the map (song playing)" window "$map_cpu" "$map_rss" "$first" "" ""
# The map's own screens, each left with its own key: status (F6), help (F1), inventory (Tab),
# the save dialog's question (F5; Enter alone cancels it).
for screen in "status:F6:Return" "help:F1:Return" "inventory:Tab:Escape" "save dialog:F5:Return"; do
  IFS=: read -r name open leave <<<"$screen"
  xdotool key "$open"
  sleep 1
  row "vek, $name (song playing)" window "$(cpu_share "$pid")" "" "" "" ""
  xdotool key "$leave"
  sleep 1
done
row "vek, back on the map" window "" "" "" "" "$(ms_to_end "$pid" SIGTERM) ms after SIGTERM"


# ---- the editors ------------------------------------------------------------------------------
for editor in celldraw foepaint; do
  mkdir -p "$work/$editor"
  launch_window "$editor" "$work/$editor" "$bin/$editor"
  sleep 1
  still=$(cpu_share "$pid")
  rss=$(rss_mb "$pid")
  keys=$(latency "$editor" 1 2)
  # The mouse moving over the window all the while.
  (end=$(($(date +%s) + seconds + 1)); i=0
   while [ "$(date +%s)" -lt "$end" ]; do
     xdotool mousemove --window "$wid" $((100 + (i * 7) % 600)) $((100 + (i * 5) % 500)); i=$((i + 1)); sleep 0.01
   done) &
  mover=$!
  sleep 0.5
  moving=$(cpu_share "$pid")
  wait "$mover"
  row "$editor, mouse still" window "$still" "$rss" "$first" "$keys" ""
  xdotool key Escape
  sleep 0.3
  row "$editor, mouse moving" window "$moving" "" "" "" "$(ms_to_end "$pid" n) ms after the last answer"
done

# ---- terminal programs, and peeker (asks in the terminal, shows in the window) ------------------
terminal() {  # NAME DIR CMD: starts CMD in a pseudo-terminal; sets pid and first
  local name=$1 dir=$2 cmd=$3 t0
  t0=$(date +%s%N)
  tmux -S "$tmux_socket" -f /dev/null new-session -d -s "$name" -x 80 -y 25 -c "$dir" "$cmd"
  while [ -z "$(tmux -S "$tmux_socket" capture-pane -p -t "$name" | tr -d ' \n')" ]; do sleep 0.001; done
  first="$((($(date +%s%N) - t0) / 1000000)) ms"
  pid=$(tmux -S "$tmux_socket" list-panes -t "$name" -F '#{pane_pid}')
}
# NAME DIR CMD SETTLE LABEL: a program in the terminal, measured at the screen it waits at.
terminal_row() {
  local name=$1 dir=$2 cmd=$3 settle=$4 label=$5 cpu rss
  mkdir -p "$dir"
  terminal "$name" "$dir" "$cmd"
  sleep "$settle"
  cpu=$(cpu_share "$pid")
  rss=$(rss_mb "$pid")
  row "$label" terminal "$cpu" "$rss" "$first" "" "$(ms_to_end "$pid" SIGTERM) ms after SIGTERM"
}
terminal_row hubmenu "$game" "$bin/hubmenu" 1 "hubmenu, waiting for a key"
terminal_row lorepeek "$game" "$bin/lorepeek" 1 "lorepeek, waiting for a key"
terminal_row lorepad "$work/lorepad" "$bin/lorepad" 1 "lorepad, at a question"
# An error screen: vek where there is no game (its intro's picture is missing); the first picture
# is the error's text.
terminal_row vekerror "$work/nogame" "$bin/vek" 2 "vek, error screen (no game here)"

terminal peeker "$game" "$bin/peeker"
tmux -S "$tmux_socket" send-keys -t peeker "ego.vsp" Enter
sleep 1
cpu=$(cpu_share "$pid")
rss=$(rss_mb "$pid")
row "peeker, showing a sprite" "window (asked in a terminal)" "$cpu" "$rss" "" "" "$(ms_to_end "$pid" SIGTERM) ms after SIGTERM"
