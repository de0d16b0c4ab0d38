#!/usr/bin/env bash
# The real program started with a FIFO where its settings are looked for, on a
# private X display: the main window comes up with nobody writing into the
# FIFO, and the program never holds it open. Each case has a home of its own:
#   conf       ~/.config/Quillmar/Tavik.conf is a FIFO
#   link       Tavik.conf is a symbolic link to a FIFO
#   vendor     ~/.config/Quillmar.conf, the vendor's file, is a FIFO
#
#   settings_fifo_test.sh TAVIK OUTPUT_DIR

set -u -o pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 TAVIK OUTPUT_DIR" >&2
  exit 2
fi
tavik=$(readlink -f "$1")
out=$(readlink -m "$2")

test_name=settings_fifo
# shellcheck source-path=SCRIPTDIR source=../e2e/two_processes_lib.sh
. "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/../e2e/two_processes_lib.sh"

require_tools Xvfb xdotool timeout
require_executables "$tavik"
setup_work tavik-settings-fifo
start_display

# Whether process $1 has the file $2 open.
holds_open() {
  local f
  for f in "/proc/$1/fd"/*; do
    [ "$(readlink "$f" 2>/dev/null)" = "$2" ] && return 0
  done
  return 1
}

# A program blocked in opening the FIFO never shows its window: the wait
# ends in a failure, with the process's state in the message.
fail_side_details() {
  [ -n "$1" ] && echo "    wchan: $(cat "/proc/$1/wchan" 2>/dev/null)" >&2
}

for case in conf link vendor; do
  home=$work/$case
  config=$home/.config
  mkdir -p "$config/Quillmar"
  case $case in
    conf) fifo=$config/Quillmar/Tavik.conf && mkfifo "$fifo" ;;
    link) fifo=$home/elsewhere.fifo && mkfifo "$fifo" && ln -s "$fifo" "$config/Quillmar/Tavik.conf" ;;
    vendor) fifo=$config/Quillmar.conf && mkfifo "$fifo" ;;
  esac
  started=${EPOCHREALTIME/./}
  # The one program runs as side A, its output in the log the failures show.
  HOME="$home" XDG_CONFIG_HOME="$config" start_tavik A "$home" "$(pick_port "")"
  wait_for 30 "the main window with $case a FIFO" found_main_window "$pid_a" win_a
  say "$case: window after $(((${EPOCHREALTIME/./} - started) / 1000)) ms"
  holds_open "$pid_a" "$fifo" && fail "$case: the program holds the FIFO $fifo open"
  [ -p "$fifo" ] || fail "$case: the FIFO $fifo was replaced"
  stop_process "$pid_a"
  pid_a=""
done
say "all cases passed"
