#!/usr/bin/env bash
# Two real tavik processes on one private X display, linked over 127.0.0.1 and
# played from outside the way two people would: menu clicks, a typed host name,
# board clicks and key presses, all through xdotool.  What is checked is what
# the players and their computers end up with: the archive files in each
# process's working directory, byte for byte, and screenshots of both windows.
#
#   two_processes_test.sh TAVIK_EXECUTABLE OUTPUT_DIR
#
# A (the waiting side, white) runs in its own directory with its window at
# (0,0); B (the connecting side, black) in another with its window at (500,0).
# The screenshots land in OUTPUT_DIR; on a failure the program logs and the
# archive directories are copied there too.

set -u -o pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 TAVIK_EXECUTABLE OUTPUT_DIR" >&2
  exit 2
fi
# absolute, since each program runs in a directory of its own
tavik=$(readlink -f "$1")
out=$(readlink -m "$2")

test_name=two_processes
# shellcheck source-path=SCRIPTDIR source=two_processes_lib.sh
. "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/two_processes_lib.sh"

require_tools Xvfb xdotool import convert od cmp awk timeout
require_executables "$tavik"
setup_work tavik-two-processes

# ---------------------------------------------------------------- menus and dialogs

# Chooses an item of the "Połączenie" menu of one window.  The item offsets are
# those of the menu as the program shows it, from the window's left edge.
connection_menu() {  # side item
  local side=$1 item=$2 pid x0 ix iy
  if [ "$side" = A ]; then pid=$pid_a x0=0; else pid=$pid_b x0=500; fi
  case $item in
    wait) ix=120 iy=28 ;;
    connect) ix=100 iy=48 ;;
    disconnect) ix=90 iy=68 ;;
    pass) ix=80 iy=90 ;;
    *) fail "no menu item $item" ;;
  esac
  wait_for 10 "no menu or dialog open over window $side before choosing '$item'" no_popup "$pid"
  click_open_menu "$pid" $((x0 + 70)) 8 "the menu 'Połączenie' of window $side"
  shoot "menu_${side}_$item"
  xdo mousemove --sync $((x0 + ix)) "$iy" click 1
}

# Presses a key in a dialog of one process, given by the regex of its caption.
key_in_dialog() {  # pid caption-regex key what
  local w
  w=$(dialog_of "$1" "$2")
  [ -n "$w" ] || fail "no window '$2' to press $3 in ($4)"
  xdo windowfocus --sync "$w"
  xdo key "$3"
  wait_for 10 "$4 to close after $3" dialog_closed "$1" "$2"
}

# ---------------------------------------------------------------- archive files

the_file() {  # dir: the one archive file in it, or nothing
  local f
  f=$(tvk_files "$1")
  [ -n "$f" ] && [ "$(echo "$f" | wc -l)" -eq 1 ] && echo "$f"
}

one_file_of_size() {  # dir size
  local f n s
  n=$(tvk_files "$1" | wc -l)
  f=$(the_file "$1")
  s=$([ -n "$f" ] && size_of "$f")
  [ "$n" -eq 1 ] && [ "$s" = "$2" ] || {
    why=" $1 holds $n archive file(s)${s:+, of $s bytes}"
    return 1
  }
}
both_of_size() { one_file_of_size "$dir_a" "$1" && one_file_of_size "$dir_b" "$1"; }

ole_date() {
  local z sign hh mm off
  z=$(date -d "@$1" +%z)
  sign=${z:0:1} hh=$((10#${z:1:2})) mm=$((10#${z:3:2}))
  off=$(((hh * 60 + mm) * 60))
  [ "$sign" = - ] && off=$((-off))
  awk -v t="$1" -v o="$off" 'BEGIN {printf "%.8f", (t + o) / 86400 + 25569}'
}

check_header() {  # file colour side
  local f=$1 colour=$2 side=$3 name
  local -a h
  name=$(basename "$f")
  [[ $name =~ ^[1-9][0-9]{6}\.tvk$ ]] || fail "$side: archive file name '$name' is not seven digits from 1000000 with .tvk"
  read -ra h <<<"$(bytes "$f" 0 32)"
  [ "${#h[@]}" -eq 32 ] || fail "$side: header of $name has ${#h[@]} bytes"
  [ "${h[8]}" -eq 9 ] || fail "$side: address length byte is ${h[8]}, expected 9 for 127.0.0.1"
  local addr
  addr=$(tail -c +10 "$f" | head -c 9)
  [ "$addr" = 127.0.0.1 ] || fail "$side: address in the header is '$addr', expected 127.0.0.1"
  local i
  for ((i = 18; i < 24; i++)); do
    [ "${h[i]}" -eq 0 ] || fail "$side: header byte $i after the address is ${h[i]}, expected 0 (header: ${h[*]})"
  done
  [ "${h[24]}" -eq "$colour" ] || fail "$side: colour byte is ${h[24]}, expected $colour (header: ${h[*]})"
  [ "${h[25]}" -eq 9 ] || fail "$side: board size byte is ${h[25]}, expected 9 (header: ${h[*]})"
  for ((i = 26; i < 32; i++)); do
    [ "${h[i]}" -eq 0 ] || fail "$side: reserved header byte $i is ${h[i]}, expected 0 (header: ${h[*]})"
  done
  local started lo hi
  started=$(od -An -tf8 -N 8 "$f" | tr -d ' ')
  lo=$(ole_date $((t_start - 5)))
  hi=$(ole_date $(($(date +%s) + 5)))
  awk -v s="$started" -v lo="$lo" -v hi="$hi" 'BEGIN {exit !(s + 0 >= lo + 0 && s + 0 <= hi + 0)}' ||
    fail "$side: start date in the header is $started, not between $lo and $hi (the test's run, local time)"
}

# Stones of record k (from 0) of a file, as "x,y:v" in order of x, then y,
# read from every point the 100 bytes can hold.
stones() {  # file k
  local -a b
  local x y v s=""
  read -ra b <<<"$(bytes "$1" $((32 + 100 * $2)) 100)"
  if [ "${#b[@]}" -ne 100 ]; then
    echo "(record $2 has ${#b[@]} bytes)"
    return
  fi
  for ((x = 0; x < 20; x++)); do
    for ((y = 0; y < 20; y++)); do
      v=$(((b[10 * (x / 2) + y / 2] >> (2 * (x % 2) + 4 * (y % 2))) & 3))
      ((v)) && s+="$x,$y:$v "
    done
  done
  echo "${s% }"
}

check_record() {  # file k expected side
  local got
  got=$(stones "$1" "$2")
  [ "$got" = "$3" ] || fail "$4: record $2 of $(basename "$1") holds stones '$got', expected '$3'"
}

# ---------------------------------------------------------------- screenshots

# Pixel (x,y) of a screenshot into R G B.
rgb() {  # shot x y
  local out
  out=$(convert "$shots/$1.png" -format \
    "%[fx:int(255*p{$2,$3}.r+.5)] %[fx:int(255*p{$2,$3}.g+.5)] %[fx:int(255*p{$2,$3}.b+.5)]" info: 2>/dev/null) ||
    return 1
  read -r R G B <<<"$out"
}

# Whether pixel (x,y) looks like: a black stone's dark half, a white stone's
# light half or the white colour bar, the red last-move mark, the wood of the
# board, or the window background at (bx,by) of the same screenshot.
px() {  # kind shot x y [bx by]
  local kind=$1 shot=$2 x=$3 y=$4 ok=1 r g b
  if [ "$kind" = background ]; then
    rgb "$shot" "$5" "$6" || return 1
    r=$R g=$G b=$B
  fi
  rgb "$shot" "$x" "$y" || { why+=" no pixel ($x,$y) in $shot;"; return 1; }
  case $kind in
    black) ((R < 60 && G < 60 && B < 60)) && ok=0 ;;
    white) ((R >= 200 && G >= 200 && B >= 200 && R - B <= 12 && B - R <= 12)) && ok=0 ;;
    red) ((R >= 200 && G < 80 && B < 80)) && ok=0 ;;
    wood) ((R >= 200 && R - B >= 12)) && ok=0 ;;
    background) ((R == r && G == g && B == b)) && ok=0 ;;
  esac
  ((ok == 0)) || why+=" ($x,$y) is rgb($R,$G,$B), not $kind;"
  return $ok
}

# Screen pixel of point (x,y) of the 9 x 9 board in the window whose left edge is at x0.
point_px() { echo $(($1 + 60 + 20 * ($2 + 1))) $((56 + 20 * ($3 + 1))); }

# The board picture with its wood margin, and the colour bars "Ja" and
# "Przeciwnik" of the side panel.
board_shown() {  # shot x0 ja-colour opponent-colour
  local shot=$1 x0=$2 ok=0
  px wood "$shot" $((x0 + 65)) 61 || ok=1
  px wood "$shot" $((x0 + 255)) 61 || ok=1
  px wood "$shot" $((x0 + 65)) 251 || ok=1
  px wood "$shot" $((x0 + 255)) 251 || ok=1
  px "$3" "$shot" $((x0 + 386)) 49 || ok=1
  px "$4" "$shot" $((x0 + 386)) 121 || ok=1
  return $ok
}

# Black stone on C4 = (2,5), white stone with the last-move mark on G8 = (6,1).
# The dark upper left of the black stone, the light lower right of the white one.
stones_shown() {  # shot x0
  local shot=$1 x0=$2 ok=0
  px black "$shot" $((x0 + 116)) 172 || ok=1
  px black "$shot" $((x0 + 120)) 176 || ok=1
  px white "$shot" $((x0 + 205)) 101 || ok=1
  px red "$shot" $((x0 + 200)) 96 || ok=1
  return $ok
}
empty_points_shown() {  # shot x0: the same places before the stones
  local shot=$1 x0=$2 ok=0
  px wood "$shot" $((x0 + 116)) 172 || ok=1
  px wood "$shot" $((x0 + 205)) 101 || ok=1
  return $ok
}

# Neither the board nor the side panel: the pixels where they were show the
# window background, taken right of the board inside the picture control.
board_gone() {  # shot x0
  local shot=$1 x0=$2 ok=0 xy
  for xy in "65 61" "255 61" "65 251" "255 251" "120 176" "200 96" "160 156" "386 49" "386 121"; do
    set -- $xy
    px background "$shot" $((x0 + $1)) "$2" $((x0 + 300)) 250 || ok=1
  done
  return $ok
}

linked_screen() {
  shoot linked_empty || return 1
  board_shown linked_empty 0 white black && board_shown linked_empty 500 black white &&
    empty_points_shown linked_empty 0 && empty_points_shown linked_empty 500
}
stones_screen() {
  shoot linked_stones || return 1
  board_shown linked_stones 0 white black && board_shown linked_stones 500 black white &&
    stones_shown linked_stones 0 && stones_shown linked_stones 500
}
unlinked_screen() {
  shoot unlinked || return 1
  board_gone unlinked 0 && board_gone unlinked 500
}

# ================================================================ the test

t_start=$(date +%s)
start_display

# --- A, the waiting side, at (0,0), listening on a free port
port=""
for attempt in 1 2 3; do
  port=$(pick_port)
  say "starting A in $dir_a with --port $port"
  start_tavik A "$dir_a" "$port"
  wait_for 30 "the window of A" found_main_window "$pid_a" win_a
  xdo windowmove --sync "$win_a" 0 0
  wait_for 10 "window A to move to (0,0)" at_position "$win_a" 0 0
  shoot start_a
  connection_menu A wait
  end=$((SECONDS + 10))
  while ((SECONDS < end)) && ! listening_by "$pid_a" "$port"; do
    check_alive
    sleep 0.1
  done
  listening_by "$pid_a" "$port" && break
  # Somebody else may have taken the port in the meantime: then A shows its
  # error and gets another try with a new port.
  if port_taken "$port" && [ "$attempt" -lt 3 ]; then
    say "port $port was taken by another program; trying another"
    stop_process "$pid_a"
    pid_a="" win_a=""
    rm -f "$dir_a"/*
    continue
  fi
  fail "A does not listen on port $port after 'Oczekuj na połączenie...'"
done
wait_for 10 "the menu of A to close" no_popup "$pid_a"
shoot listening_a
tvk_files "$dir_a" | grep -q . && fail "A wrote an archive file before any link"

# --- B, the connecting side, at (500,0)
say "starting B in $dir_b"
start_tavik B "$dir_b" "$port"
wait_for 30 "the window of B" found_main_window "$pid_b" win_b
xdo windowmove --sync "$win_b" 500 0
wait_for 10 "window B to move to (500,0)" at_position "$win_b" 500 0
shoot start_b

prompt_caption='^Podaj docelowy adres IP lub nazw'
connection_menu B connect
wait_for 10 "B's host prompt" dialog_open "$pid_b" "$prompt_caption"
prompt=$(dialog_of "$pid_b" "$prompt_caption")
xdo windowfocus --sync "$prompt"
xdo type --delay 30 127.0.0.1
shoot prompt_b
xdo key Return
wait_for 10 "B's host prompt to close on Return" dialog_closed "$pid_b" "$prompt_caption"

# --- the link: one 32-byte file on each side, white on A, black on B
say "waiting for the link"
wait_for 30 "a 32-byte archive file on both sides after the link" both_of_size 32
file_a=$(the_file "$dir_a")
file_b=$(the_file "$dir_b")
check_header "$file_a" 1 A
check_header "$file_b" 0 B
for f in "$dir_a" "$dir_b"; do
  extra=$(find "$f" -mindepth 1 ! -name '*.tvk')
  [ -z "$extra" ] || fail "the program left more than its archive file in its directory: $extra"
done
holds_archive_open "$pid_a" || fail "A does not hold its archive file open during the game"
holds_archive_open "$pid_b" || fail "B does not hold its archive file open during the game"
wait_for 20 "both empty boards, A's bars white/black and B's black/white" linked_screen
say "linked: A $(basename "$file_a") (white), B $(basename "$file_b") (black)"

# --- B (black) clicks C4 = (2,5); A (white) right-clicks G8 = (6,1)
read -r x y < <(point_px 500 2 5)
xdo mousemove --sync "$x" "$y" click 1
wait_for 20 "B's stone in both files (132 bytes each)" both_of_size 132
check_record "$file_b" 0 "2,5:1" B
check_record "$file_a" 0 "2,5:1" A
read -r x y < <(point_px 0 6 1)
xdo mousemove --sync "$x" "$y" click 3
wait_for 20 "A's stone in both files (232 bytes each)" both_of_size 232
same_records "$file_a" "$file_b"
check_record "$file_a" 0 "2,5:1" A
check_record "$file_a" 1 "2,5:1 6,1:2" A
check_record "$file_b" 1 "2,5:1 6,1:2" B
wait_for 20 "black C4 and white G8 with the last-move mark on both boards" stones_screen
say "two stones placed and recorded alike on both sides"

# --- B passes: A is told, and records the pass once its player closes the notice
notice='^Przeciwnik pasuje$'
summary='^Podsumowanie gry$'
connection_menu B pass
wait_for 20 "B's pass in B's file (332 bytes)" one_file_of_size "$dir_b" 332
wait_for 20 "the notice 'Przeciwnik pasuje' on A" dialog_open "$pid_a" "$notice"
shoot pass_notice_a
one_file_of_size "$dir_a" 232 || fail "A recorded B's pass before its player closed the notice:$why"
key_in_dialog "$pid_a" "$notice" Return "A's notice of B's pass"
wait_for 20 "B's pass in A's file (332 bytes)" one_file_of_size "$dir_a" 332

# --- A passes: the game ends; A's summary at once, B's after its notice
connection_menu A pass
wait_for 20 "A's pass in A's file (432 bytes)" one_file_of_size "$dir_a" 432
wait_for 20 "the game summary on A" dialog_open "$pid_a" "$summary"
wait_for 20 "the notice 'Przeciwnik pasuje' on B" dialog_open "$pid_b" "$notice"
shoot game_over
one_file_of_size "$dir_b" 332 || fail "B recorded A's pass before its player closed the notice:$why"
key_in_dialog "$pid_a" "$summary" Escape "A's game summary"
key_in_dialog "$pid_b" "$notice" Return "B's notice of A's pass"
wait_for 20 "A's pass in B's file (432 bytes)" one_file_of_size "$dir_b" 432
wait_for 20 "the game summary on B" dialog_open "$pid_b" "$summary"
key_in_dialog "$pid_b" "$summary" Escape "B's game summary"
shoot after_summaries
same_records "$file_a" "$file_b"
for k in 2 3; do
  check_record "$file_a" "$k" "2,5:1 6,1:2" A
  [ "$(bytes "$file_a" $((32 + 100 * k)) 100)" = "$(bytes "$file_a" 132 100)" ] ||
    fail "A: pass record $k is not a copy of the position before it"
done
say "both passes recorded alike on both sides; summaries closed"

# --- A chooses "Rozłącz": a question first; its default "Nie" (Escape) keeps the game
question='^Rozłącz$'
connection_menu A disconnect
wait_for 10 "the question 'Rozłącz' on A" dialog_open "$pid_a" "$question"
shoot disconnect_question_a
key_in_dialog "$pid_a" "$question" Escape "A's question at 'Rozłącz'"
holds_archive_open "$pid_a" && holds_archive_open "$pid_b" || fail "'Nie' at the question ended the game"
both_of_size 432 || fail "the archive files changed at 'Nie':$why"
say "'Nie' at the question kept the game"

# --- "Tak" (Tab from "Nie", then Space): both go back to no board, keep running, close their files
connection_menu A disconnect
wait_for 10 "the question 'Rozłącz' on A again" dialog_open "$pid_a" "$question"
xdo windowfocus --sync "$(dialog_of "$pid_a" "$question")"
xdo key Tab space
wait_for 10 "A's question to close at 'Tak'" dialog_closed "$pid_a" "$question"
wait_for 20 "both processes to let go of their archive files" no_archive_open
wait_for 20 "both boards and side panels to disappear" unlinked_screen
check_alive
alive "$pid_a" || fail "A stopped after the disconnect"
alive "$pid_b" || fail "B stopped after the disconnect"
# Here-strings, not pipes: under pipefail a pgrep cut off by grep -q's early
# exit would count as not found.
running=$(pgrep -x "$(basename "$tavik")")
grep -qx "$pid_a" <<<"$running" || fail "pgrep does not find A"
grep -qx "$pid_b" <<<"$running" || fail "pgrep does not find B"
both_of_size 432 || fail "the archive files changed at the disconnect:$why"
[ "$(the_file "$dir_a")" = "$file_a" ] && [ "$(the_file "$dir_b")" = "$file_b" ] ||
  fail "the disconnect replaced an archive file"
same_records "$file_a" "$file_b"
say "disconnected; both programs still running"

# --- linked again, and B places a stone
connection_menu A wait
wait_for 10 "A to listen again" listening_by "$pid_a" "$port"
wait_for 10 "the menu of A to close" no_popup "$pid_a"
connection_menu B connect
wait_for 10 "B's host prompt" dialog_open "$pid_b" "$prompt_caption"
xdo windowfocus --sync "$(dialog_of "$pid_b" "$prompt_caption")"
xdo type --delay 30 127.0.0.1
xdo key Return
wait_for 10 "B's host prompt to close on Return" dialog_closed "$pid_b" "$prompt_caption"
second_files() { [ "$(tvk_files "$dir_a" | wc -l)" -eq 2 ] && [ "$(tvk_files "$dir_b" | wc -l)" -eq 2 ]; }
wait_for 30 "a second archive file on both sides" second_files
second_a=$(tvk_files "$dir_a" | grep -vx "$file_a")
second_b=$(tvk_files "$dir_b" | grep -vx "$file_b")
read -r x y < <(point_px 500 2 5)
xdo mousemove --sync "$x" "$y" click 1
second_of_size() { [ "$(size_of "$second_a")" = "$1" ] && [ "$(size_of "$second_b")" = "$1" ]; }
wait_for 20 "B's stone in both second files (132 bytes each)" second_of_size 132
check_record "$second_b" 0 "2,5:1" B
say "linked again with a stone on the board"

# --- the end: SIGTERM to both, B while linked, which must end them by that
# signal and nothing else, at once, without the question of the close box
closing='^Zamknij program$'
for side in B A; do
  if [ $side = A ]; then pid=$pid_a; else pid=$pid_b; fi
  kill -TERM "$pid"
  end=$((SECONDS + 20))
  while alive "$pid" && ((SECONDS < end)); do
    dialog_open "$pid" "$closing" && fail "tavik $side asks before it ends on SIGTERM"
    sleep 0.1
  done
  alive "$pid" && fail "tavik $side does not end on SIGTERM"
  wait "$pid"
  rc=$?
  [ "$rc" -eq 143 ] || fail "tavik $side ended with status $rc on SIGTERM, expected 143"
  if [ $side = A ]; then pid_a=""; else pid_b=""; fi
  if [ $side = B ]; then
    # The peer that is left sees the link end and lets go of its file.
    wait_for 20 "A to let go of its archive file after B's end" eval '! holds_archive_open "$pid_a"'
  fi
done
# Every file whole: a header and whole records, the last one B's stone.
for f in "$file_a" "$file_b"; do [ "$(size_of "$f")" = 432 ] || fail "$(basename "$f") is no longer 432 bytes"; done
for f in "$second_a" "$second_b"; do [ "$(size_of "$f")" = 132 ] || fail "$(basename "$f") is not 132 bytes"; done
check_record "$second_a" 0 "2,5:1" A
check_record "$second_b" 0 "2,5:1" B
check_sanitizer_logs
stop_process "$xvfb_pid"
xvfb_pid=""

say "PASS (screenshots in $out)"
