# shellcheck shell=bash
# What the two-process scripts share: the private X display, starting and
# stopping processes, polling waits, xdotool, ports and archive bytes.  The
# script that sources it sets test_name (the prefix of its messages) first
# and calls setup_work once its arguments are read.  It may define
# stop_helpers (called at the end, before the display goes),
# fail_side_details PID (after each side's listing at a failure) and
# fail_details (after both).
# Variables such as tavik, out, dir_a and win_a are set on one side of the
# source line and read on the other:
# shellcheck disable=SC2034,SC2154

say() { echo "$test_name: $*"; }

require_tools() {  # tool...: ends the script at once when one is missing
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "$test_name: FAIL: '$tool' is not installed (scripts/setup installs it)" >&2
      exit 1
    fi
  done
}

require_executables() {  # file...: ends the script at once when one cannot be run
  local x
  for x in "$@"; do
    if [ ! -x "$x" ]; then
      echo "$test_name: FAIL: no executable at $x" >&2
      exit 1
    fi
  done
}

setup_work() {  # mktemp-prefix: the working directories of this run, and a fresh out
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  dir_a=$work/a
  dir_b=$work/b
  shots=$work/shots
  mkdir -p "$dir_a" "$dir_b" "$shots" "$work/runtime"
  chmod 700 "$work/runtime"
  rm -rf "$out"
  mkdir -p "$out"
  xvfb_pid=""
  pid_a=""
  pid_b=""
  win_a=""
  win_b=""
  failed=0
  why=""
  trap cleanup EXIT
  trap 'say "interrupted" >&2; failed=1; exit 130' INT TERM
}

alive() {
  local state
  [ -n "$1" ] && [ -r "/proc/$1/stat" ] || return 1
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

stop_process() {  # pid: SIGTERM, then SIGKILL if it will not go
  local pid=$1 i
  [ -n "$pid" ] || return 0
  if alive "$pid"; then
    kill -TERM "$pid" 2>/dev/null
    for ((i = 0; i < 100; i++)); do
      alive "$pid" || break
      sleep 0.1
    done
    alive "$pid" && kill -KILL "$pid" 2>/dev/null
  fi
  wait "$pid" 2>/dev/null
}

cleanup() {
  local rc=$?
  trap - EXIT INT TERM
  stop_process "$pid_b"
  stop_process "$pid_a"
  if declare -F stop_helpers >/dev/null; then stop_helpers; fi
  stop_process "$xvfb_pid"
  if [ "$failed" -ne 0 ] || [ "$rc" -ne 0 ]; then
    cp -r "$dir_a" "$out/archive_a" 2>/dev/null
    cp -r "$dir_b" "$out/archive_b" 2>/dev/null
    cp "$work"/*.log "$out/" 2>/dev/null
    say "screenshots, logs and archive files of this run are in $out" >&2
  fi
  cp "$shots"/*.png "$out/" 2>/dev/null
  rm -rf "$work"
  exit "$rc"
}

shoot() {  # name: screenshot of the whole screen into the shots directory
  import -window root "$shots/$1.png" 2>>"$work/import.log"
}

fail() {
  failed=1
  echo "$test_name: FAIL: $*" >&2
  if [ -n "$xvfb_pid" ] && alive "$xvfb_pid"; then
    shoot failure && echo "  screen at the failure: $out/failure.png" >&2
  fi
  local side dir pid
  for side in A B; do
    if [ $side = A ]; then dir=$dir_a pid=$pid_a; else dir=$dir_b pid=$pid_b; fi
    echo "  $side: process ${pid:-not started} $(alive "$pid" && echo running || echo 'not running')" >&2
    ls -l "$dir" 2>/dev/null | sed 's/^/    /' >&2
    [ -n "$pid" ] && ps -L -o tid=,stat=,wchan:28=,comm= -p "$pid" 2>/dev/null | sed 's/^/    thread /' >&2
    if declare -F fail_side_details >/dev/null; then fail_side_details "$pid"; fi
  done
  if declare -F fail_details >/dev/null; then fail_details; fi
  exit 1
}

# Fails at once, with the log, when a tavik process has gone away.
check_alive() {
  local side pid log
  for side in A B; do
    if [ $side = A ]; then pid=$pid_a log=$work/a.log; else pid=$pid_b log=$work/b.log; fi
    if [ -n "$pid" ] && ! alive "$pid"; then
      echo "$test_name: tavik $side (pid $pid) is gone; its output:" >&2
      sed 's/^/    /' "$log" >&2
      fail "tavik $side ended on its own"
    fi
  done
}

# xdotool for one action; its --sync waits are cut short rather than left to hang.
xdo() {
  timeout 15 xdotool "$@" || fail "xdotool $* did not succeed"
}

wait_for() {  # seconds description command...: poll until the command succeeds
  local limit=$1 what=$2
  shift 2
  local end=$((SECONDS + limit))
  why=""
  until "$@"; do
    check_alive
    if ((SECONDS >= end)); then
      fail "waited ${limit}s for $what${why:+ -$why}"
    fi
    sleep 0.1
  done
}

# ---------------------------------------------------------------- X display

# Whether the display answers a client: the server tells its number once it
# listens, and a program is started on it only once a client got an answer.
display_answers() { timeout 5 xdotool getdisplaygeometry >/dev/null 2>&1; }

start_display() {
  local try end n
  for try in 1 2 3; do
    end=$((SECONDS + 30)) n=""
    # -noreset: an X server resets when its last client leaves, and a client
    # that connects meanwhile (a program starting while xdotool looks for
    # its window) is closed with the others. Twice under load a program
    # started here said "could not connect to display".
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >>"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    while ((SECONDS < end)); do
      n=$(tr -dc '0-9' <"$work/display")
      [ -n "$n" ] && break
      alive "$xvfb_pid" || break
      sleep 0.1
    done
    if [ -z "$n" ]; then
      sed 's/^/    /' "$work/xvfb.log" >&2
      fail "Xvfb did not start"
    fi
    export DISPLAY=:$n
    unset XAUTHORITY
    if within 10 display_answers; then
      say "Xvfb on display $DISPLAY"
      return 0
    fi
    # Seen once under load: the server had told its number, and no client
    # could connect to it. Another server, on whatever display is free then.
    say "Xvfb $try on display $DISPLAY answers no client; its log: $(tail -n 5 "$work/xvfb.log" | tr '\n' ' ')" >&2
    stop_process "$xvfb_pid"
    xvfb_pid=""
  done
  fail "three X servers in a row answered no client"
}

# ---------------------------------------------------------------- ports

# Whether process $1 holds a listening TCP socket on port $2.
listening_by() {
  local hex inode
  hex=$(printf ':%04X' "$2")
  for inode in $(awk -v p="$hex" '$4 == "0A" && substr($2, length($2) - 4) == p {print $10}' \
      /proc/net/tcp /proc/net/tcp6 2>/dev/null); do
    find "/proc/$1/fd" -lname "socket:\[$inode\]" 2>/dev/null | grep -q . && return 0
  done
  return 1
}

port_taken() {
  local hex
  hex=$(printf ':%04X' "$1")
  awk -v p="$hex" 'substr($2, length($2) - 4) == p {found = 1} END {exit !found}' \
    /proc/net/tcp /proc/net/tcp6 2>/dev/null
}

pick_port() {  # [port]: a free port, not the one given
  local p
  while :; do
    # below the usual range of ephemeral ports, so no outgoing connection holds it
    p=$((20000 + RANDOM % 12000))
    port_taken "$p" || [ "$p" = "${1:-}" ] || break
  done
  echo "$p"
}

# ---------------------------------------------------------------- programs and windows

start_tavik() {  # side dir port: starts the program with dir as its working directory
  local side=$1 dir=$2 port=$3 log
  log=$work/$(echo "$side" | tr AB ab).log
  # The chime goes nowhere: never to the sound server of whoever runs the
  # test, and no server is started for it. No router is asked for a port.
  (cd "$dir" && exec env QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" TAVIK_NO_ROUTER=1 \
      PULSE_SERVER=unix:/nonexistent/tavik-tests-have-no-sound-server "$tavik" --port "$port") \
    >>"$log" 2>&1 &
  if [ "$side" = A ]; then pid_a=$!; else pid_b=$!; fi
}

main_window_of() {  # pid: the visible window with the program's caption
  xdotool search --all --onlyvisible --pid "$1" --name '^Quillmar Tavik v1\.2$' 2>/dev/null | head -1
}

found_main_window() {  # pid variable
  local w
  w=$(main_window_of "$1")
  [ -n "$w" ] || return 1
  printf -v "$2" '%s' "$w"
}

at_position() {  # window x y
  local X Y
  eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null | grep -E '^[XY]=')"
  [ "${X:-}" = "$2" ] && [ "${Y:-}" = "$3" ] || {
    why=" it is at (${X:-?},${Y:-?})"
    return 1
  }
}

# The visible windows of a process other than its main window: its menus
# and boxes.
other_windows() { xdotool search --onlyvisible --pid "$1" 2>/dev/null | grep -vx "$(main_window_of "$1")"; }
other_windows_named() {
  local w
  for w in $(other_windows "$1"); do echo "$w '$(xdotool getwindowname "$w" 2>/dev/null)'"; done
}
popup_open() { other_windows "$1" | grep -q .; }
popups_open() { [ "$(other_windows "$1" | grep -c .)" -ge "$2" ]; }
no_popup() { ! popup_open "$1"; }

# A click at a screen point.  mousemove --sync would wait for ever for a move
# to where the pointer is already; each xdotool ends with a round trip to the
# server, so the warp is done before the click is sent.
pointer_click() {  # x y
  xdo mousemove "$1" "$2"
  xdo click 1
}

# Where the pointer is, which window is under it and which has the keyboard,
# and what each thread of the process is doing: what a report of a click
# that did nothing needs.
screen_state() {  # pid
  local X="" Y="" WINDOW=""
  eval "$(xdotool getmouselocation --shell 2>/dev/null | grep -E '^(X|Y|WINDOW)=')"
  echo "pointer at (${X:-?},${Y:-?}) over window ${WINDOW:-?} '$(xdotool getwindowname "${WINDOW:-0}" 2>/dev/null)'," \
    "keyboard focus in window $(xdotool getwindowfocus 2>/dev/null || echo '?'), main window $(main_window_of "$1")"
  ps -L -o tid=,stat=,wchan:28=,comm= -p "$1" 2>/dev/null | sed 's/^/      thread /'
}

# Polls like wait_for, but answers instead of failing.
within() {  # seconds command...
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    check_alive
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}

# A click on a menu title, for the menu to open.  The menu shows within a
# moment of the click; when none shows within 5 s, the report says what the
# screen and the process were doing and the click is made again, three
# clicks in all.  A second click never closes a menu the first one opened:
# it is made only while no menu of the process is on the screen.
click_open_menu() {  # pid x y what
  local pid=$1 x=$2 y=$3 what=$4 try
  for try in 1 2 3; do
    pointer_click "$x" "$y"
    within 5 popup_open "$pid" && return 0
    say "click $try on $what opened no menu within 5 s; $(screen_state "$pid")" >&2
  done
  fail "three clicks on $what opened no menu"
}

dialog_of() {  # pid caption-regex
  xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null | head -1
}
dialog_open() { [ -n "$(dialog_of "$1" "$2")" ]; }
dialog_closed() { ! dialog_open "$1" "$2"; }

# ---------------------------------------------------------------- archive files

tvk_files() { find "$1" -maxdepth 1 -name '*.tvk' | sort; }
size_of() { stat -c %s "$1" 2>/dev/null; }

holds_archive_open() {  # pid
  local f
  for f in "/proc/$1/fd"/*; do
    case $(readlink "$f" 2>/dev/null) in *.tvk) return 0 ;; esac
  done
  return 1
}
no_archive_open() { ! holds_archive_open "$pid_a" && ! holds_archive_open "$pid_b"; }

bytes() {  # file offset count: decimal byte values, one line
  od -An -tu1 -v -j "$2" -N "$3" "$1" | tr -s ' \n' '  ' | sed 's/^ //; s/ $//'
}

same_records() {
  cmp -s <(tail -c +33 "$1") <(tail -c +33 "$2") ||
    fail "the records of A's $(basename "$1") and B's $(basename "$2") differ"
}

# Fails when a sanitizer reported anything in the output of A or B.
check_sanitizer_logs() {
  local log
  for log in "$work/a.log" "$work/b.log"; do
    if grep -qE 'AddressSanitizer|LeakSanitizer|runtime error:' "$log"; then
      sed 's/^/    /' "$log" >&2
      fail "sanitizer report in $(basename "$log")"
    fi
  done
}
