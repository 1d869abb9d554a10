# What the window tests share; sourced, not run.
#
#   under_xvfb SECONDS SCRIPT ARGS...   runs SCRIPT again under a virtual X server (at most SECONDS)
#                                       unless this already is that run
#   make_work NAME PID_VARIABLE         sets $work to a new directory, removed at the exit (kept
#                                       with VEK_WINDOW_TEST_KEEP=1); the process whose id the
#                                       variable named PID_VARIABLE holds is killed then if it runs
#   find_window PROGRAM                 sets $wid to PROGRAM's visible window, focused and moved
#                                       to the screen's corner (the caller's `fail` if none shows)

under_xvfb() {
  local seconds=$1
  shift
  [ -z "${VEK_WINDOW_TEST_INNER:-}" ] || return 0
  export VEK_WINDOW_TEST_INNER=1
  # SDL must take the virtual server, not some other driver the environment asks for.
  unset SDL_VIDEODRIVER WAYLAND_DISPLAY
  exec timeout -k 5 "$seconds" xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" "$@"
}

make_work() {
  work_test_name=$1
  work_pid_variable=$2
  work=$(mktemp -d)
  trap remove_work EXIT
}

remove_work() {
  local p=${!work_pid_variable:-}
  if [ -n "$p" ] && kill -0 "$p" 2>/dev/null; then
    kill -9 "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true  # taken here, so that the shell does not report the kill
  fi
  if [ -n "${VEK_WINDOW_TEST_KEEP:-}" ]; then
    echo "$work_test_name: files kept in $work" >&2
  else
    rm -rf "$work"
  fi
}

find_window() {
  local program=$1
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name "^$program\$" | head -n 1) || true
  [ -n "$wid" ] || fail "no visible window titled $program"
  timeout 10 xdotool windowfocus --sync "$wid" || fail "could not focus the $program window"
  timeout 10 xdotool windowmove --sync "$wid" 0 0 || fail "could not move the $program window"
}
