#!/usr/bin/env bash
# Two real tavik processes on one private X display, linked through a relay of
# plain sockets on 127.0.0.1 (tests/e2e/e2e_relay.py), playing what two copies
# of this program offer each other beyond the common protocol, through the
# real windows, menus and question boxes, driven by xdotool:
#
#   - "Gra › Poddaj grę" by the waiting side's player, then by the connecting
#     side's: header bytes 26 and 27 of both files, tavik-archive's list and
#     its SGF's RE;
#   - "Gra › Cofnij ruch" of a move and of a pass answered "Tak", and one
#     answered "Nie": both files cut back alike, to the right sizes;
#   - the relay killed in the middle of a game, a new one started and the
#     two linked again: the side to move is asked "Kontynuować przerwaną grę
#     z ...?", "Tak", and both play on into their own earlier files, once with
#     each side to move;
#   - "Gra › Archiwum gier..." restoring a saved game: the relay sees it
#     streamed, without one "." from the receiver.
#
#   two_processes_extensions_test.sh TAVIK TAVIK_ARCHIVE RELAY_PY OUTPUT_DIR
#
# A (the waiting side, white at first) runs in its own directory with its
# window at (0,0); B (the connecting side, black) in another at (500,0).  B's
# --port is the relay's port, A's the port the relay links to.  Screenshots
# land in OUTPUT_DIR; on a failure the logs and archive directories too.

set -u -o pipefail

if [ $# -ne 4 ]; then
  echo "usage: $0 TAVIK TAVIK_ARCHIVE RELAY_PY OUTPUT_DIR" >&2
  exit 2
fi
tavik=$(readlink -f "$1")
tavik_archive=$(readlink -f "$2")
relay_py=$(readlink -f "$3")
out=$(readlink -m "$4")

test_name=two_processes_extensions
# shellcheck source-path=SCRIPTDIR source=two_processes_lib.sh
. "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/two_processes_lib.sh"

require_tools Xvfb xdotool import convert od cmp awk timeout python3
require_executables "$tavik" "$tavik_archive"
[ -r "$relay_py" ] || { echo "two_processes_extensions: FAIL: no relay at $relay_py" >&2; exit 1; }
relay_pid=""
relay_log=""
relays=0
setup_work tavik-two-extensions

# What this script adds to the end of a run and to the report of a failure:
# the relay, the windows each side has open, and the relay's last lines.
stop_helpers() { stop_process "$relay_pid"; }
fail_side_details() { [ -n "$1" ] && other_windows_named "$1" | sed 's/^/    window: /' >&2; }
fail_details() { [ -n "$relay_log" ] && tail -n 20 "$relay_log" | sed 's/^/    relay: /' >&2; }

# The two programs open their boxes of the same kind at the same place on the
# screen, one over the other: for a picture of both, each goes below its own
# window first, and the shot is taken once both are painted there.
painted_at() {  # shot x y: not the black of the bare screen
  local out
  out=$(convert "$shots/$1.png" -format "%[fx:int(255*(p{$2,$3}.r+p{$2,$3}.g+p{$2,$3}.b)+.5)]" info: 2>/dev/null)
  [ -n "$out" ] && ((out > 60))
}
boxes_painted() { shoot "$1" && painted_at "$1" 30 430 && painted_at "$1" 530 430; }
shoot_boxes_apart() {  # name caption-regex
  local wa wb
  wa=$(dialog_of "$pid_a" "$2") wb=$(dialog_of "$pid_b" "$2")
  [ -n "$wa" ] && [ -n "$wb" ] || fail "no box '$2' on both sides to take a picture of"
  xdo windowmove "$wa" 20 420
  xdo windowmove "$wb" 520 420
  wait_for 30 "both boxes '$2' painted below their windows" boxes_painted "$1"
}

# ---------------------------------------------------------------- the relay

relay_listening() { grep -q "^listening $port_r\$" "$relay_log" 2>/dev/null; }

start_relay() {  # a new relay on port_r towards port_a, with a log of its own
  relays=$((relays + 1))
  relay_log=$work/relay$relays.log
  : >"$relay_log"
  python3 -u "$relay_py" "$port_r" "$port_a" "$relay_log" >>"$work/relay.out.log" 2>&1 &
  relay_pid=$!
  local end=$((SECONDS + 30))
  until relay_listening; do
    alive "$relay_pid" || fail "relay $relays did not start on port $port_r: $(tail -n 3 "$work/relay.out.log")"
    ((SECONDS < end)) || fail "relay $relays does not listen on port $port_r"
    sleep 0.1
  done
  say "relay $relays on port $port_r to $port_a"
}

relay_sessions() { grep -c ' linked$' "$relay_log" 2>/dev/null; }
relay_session_linked() { [ "$(relay_sessions)" -ge "$1" ]; }

# ---------------------------------------------------------------- programs and windows

side_pid() { if [ "$1" = A ]; then echo "$pid_a"; else echo "$pid_b"; fi; }
side_x0() { if [ "$1" = A ]; then echo 0; else echo 500; fi; }
side_dir() { if [ "$1" = A ]; then echo "$dir_a"; else echo "$dir_b"; fi; }
other_side() { if [ "$1" = A ]; then echo B; else echo A; fi; }

# Opens a menu of the menu bar by a click on its title and chooses by
# mnemonic keys: "Gra" g (Poddaj grę), c (Cofnij ruch), a (Archiwum gier...),
# n submenu 9 (Nowa gra › 9 x 9, once its submenu is open); "Połączenie"
# o (Oczekuj...), z (Połącz z...), r (Rozłącz), p (Pasuj).
menu() {  # side Gra|Polaczenie keys...
  local side=$1 title=$2 pid x0 tx
  shift 2
  pid=$(side_pid "$side") x0=$(side_x0 "$side")
  case $title in
    Gra) tx=20 ;;
    Polaczenie) tx=70 ;;
    *) fail "no menu $title" ;;
  esac
  wait_for 20 "no menu or dialog open over window $side before '$title $*'" no_popup "$pid"
  click_open_menu "$pid" $((x0 + tx)) 8 "the menu '$title' of window $side"
  local k
  for k in "$@"; do
    if [ "$k" = submenu ]; then
      wait_for 20 "a submenu of '$title' of window $side to open" popups_open "$pid" 2
    else
      xdo key "$k"
    fi
  done
}

answer() {  # side caption-regex Tak|Nie|Return|Escape [shot]: one key at a box of that side
  local side=$1 caption=$2 key=$3 shot=${4:-} pid w
  pid=$(side_pid "$side")
  wait_for 30 "the box '$caption' on $side" dialog_open "$pid" "$caption"
  [ -n "$shot" ] && shoot "$shot"
  w=$(dialog_of "$pid" "$caption")
  xdo windowfocus --sync "$w"
  case $key in
    Tak) xdo key Tab space ;;  # from "Nie", the default, to "Tak"
    Nie) xdo key space ;;
    *) xdo key "$key" ;;
  esac
  wait_for 20 "the box '$caption' on $side to close after $key" dialog_closed "$pid" "$caption"
}

click_point() {  # side x y: a click on point (x,y) of the 9 x 9 board of that side's window
  local x0
  x0=$(side_x0 "$1")
  wait_for 20 "no menu or dialog open over window $1 before its click on ($2,$3)" no_popup "$(side_pid "$1")"
  pointer_click $((x0 + 60 + 20 * ($2 + 1))) $((56 + 20 * ($3 + 1)))
}

# ---------------------------------------------------------------- archive files

of_size() {  # size file...: every file of that size
  local want=$1 f s
  shift
  for f in "$@"; do
    s=$(size_of "$f")
    [ "$s" = "$want" ] || { why=" $(basename "$f") is ${s:-missing} bytes"; return 1; }
  done
}

holds_open() {  # pid file: whether the process holds that file open
  local f
  for f in "/proc/$1/fd"/*; do
    [ "$(readlink "$f" 2>/dev/null)" = "$2" ] && return 0
  done
  return 1
}

both_hold_open() { holds_open "$pid_a" "$1" && holds_open "$pid_b" "$2"; }

# The file of a directory that was not in the list given (one per line).
new_file_in() {  # dir known variable
  local f
  f=$(comm -13 <(echo "$2" | grep . | sort) <(tvk_files "$1"))
  [ -n "$f" ] && [ "$(echo "$f" | wc -l)" -eq 1 ] || { why=" $1: new files '${f//$'\n'/ }'"; return 1; }
  printf -v "$3" '%s' "$f"
}
new_files() { new_file_in "$dir_a" "$known_a" new_a && new_file_in "$dir_b" "$known_b" new_b; }
remember_files() { known_a=$(tvk_files "$dir_a"); known_b=$(tvk_files "$dir_b"); }

result_is() {  # expected-26-27 file...: header bytes 26..31 of every file
  local want=$1 f got
  shift
  for f in "$@"; do
    got=$(bytes "$f" 26 6)
    [ "$got" = "$want 0 0 0 0" ] || { why=" bytes 26..31 of $(basename "$f") are '$got'"; return 1; }
  done
}

# ---------------------------------------------------------------- linking

# A waits ("Oczekuj na połączenie..." turns accepting a caller on and off; its
# socket keeps listening once it has), B connects through the relay: new
# files on both sides.
link_up() {  # [accepting]: A accepts a caller already
  local session=$(($(relay_sessions) + 1))
  remember_files
  if [ "${1:-}" != accepting ]; then
    menu A Polaczenie o
    wait_for 20 "the menu of A to close" no_popup "$pid_a"
  fi
  listening_by "$pid_a" "$port_a" || fail "A does not listen on port $port_a"
  menu B Polaczenie z
  local prompt_caption='^Podaj docelowy adres IP lub nazw'
  wait_for 20 "B's host prompt" dialog_open "$pid_b" "$prompt_caption"
  xdo windowfocus --sync "$(dialog_of "$pid_b" "$prompt_caption")"
  xdo type --delay 30 127.0.0.1
  xdo key Return
  wait_for 20 "B's host prompt to close on Return" dialog_closed "$pid_b" "$prompt_caption"
  wait_for 30 "relay $relays to link B with A (session $session)" relay_session_linked "$session"
  wait_for 30 "a new archive file on both sides after the link" new_files
  wait_for 30 "the new files to hold their headers" of_size 32 "$new_a" "$new_b"
  wait_for 30 "both announcements through the relay" announced "$session"
}

announced() {  # session: both sides' "~TAVIK 1" went through the relay
  grep -q "^$1 c>s record '~TAVIK 1 " "$relay_log" && grep -q "^$1 s>c record '~TAVIK 1 " "$relay_log"
}

# ================================================================ the test

t_start=$(date +%s)
start_display
summary='^Podsumowanie gry$'
notice='^Przeciwnik pasuje$'
information='^Information$'

# --- A listens on port_a; the relay listens on port_r, which B calls
port_a=""
for attempt in 1 2 3; do
  port_a=$(pick_port "$port_a")
  say "starting A in $dir_a with --port $port_a"
  start_tavik A "$dir_a" "$port_a"
  wait_for 30 "the window of A" found_main_window "$pid_a" win_a
  xdo windowmove --sync "$win_a" 0 0
  wait_for 20 "window A to move to (0,0)" at_position "$win_a" 0 0
  menu A Polaczenie o
  end=$((SECONDS + 20))
  while ((SECONDS < end)) && ! listening_by "$pid_a" "$port_a"; do
    check_alive
    sleep 0.1
  done
  listening_by "$pid_a" "$port_a" && break
  # Somebody else may have taken the port meanwhile: another try with another.
  if port_taken "$port_a" && [ "$attempt" -lt 3 ]; then
    stop_process "$pid_a"
    pid_a="" win_a=""
    rm -f "$dir_a"/*
    continue
  fi
  fail "A does not listen on port $port_a after 'Oczekuj na połączenie...'"
done
wait_for 20 "the menu of A to close" no_popup "$pid_a"
# A listens already; link_up's "Oczekuj" would turn listening off, so the
# first link is made here.
port_r=$(pick_port "$port_a")
start_relay
say "starting B in $dir_b with --port $port_r (the relay's)"
start_tavik B "$dir_b" "$port_r"
wait_for 30 "the window of B" found_main_window "$pid_b" win_b
xdo windowmove --sync "$win_b" 500 0
wait_for 20 "window B to move to (500,0)" at_position "$win_b" 500 0

# ================================================================ resign
link_up accepting
file_a=$new_a file_b=$new_b
say "linked: A $(basename "$file_a") (white), B $(basename "$file_b") (black)"

# --- game 1: B (black) plays C4, A (white) resigns: black wins
click_point B 2 5
wait_for 30 "B's stone in both files (132 bytes)" of_size 132 "$file_a" "$file_b"
menu A Gra g
answer A '^Poddaj grę$' Tak
wait_for 30 "the game summary on A after its resignation" dialog_open "$pid_a" "$summary"
wait_for 30 "the game summary on B after A's resignation" dialog_open "$pid_b" "$summary"
shoot resign_by_a
shoot_boxes_apart resign_by_a_summaries "$summary"
answer A "$summary" Escape
answer B "$summary" Escape
shoot resign_by_a_result
wait_for 30 "'R' 'B' (82 66) in both headers" result_is "82 66" "$file_a" "$file_b"
of_size 132 "$file_a" "$file_b" || fail "the resignation changed the records:$why"
same_records "$file_a" "$file_b"
say "A resigned: 'R' 'B' in both headers"

# --- game 2, proposed by A on its turn: B (black) resigns on its own turn
remember_files
menu A Gra n submenu 9
wait_for 30 "a new archive file on both sides for the new game" new_files
game2_a=$new_a game2_b=$new_b
wait_for 30 "the new game's headers" of_size 32 "$game2_a" "$game2_b"
click_point B 2 5
wait_for 30 "B's stone in both files of game 2 (132 bytes)" of_size 132 "$game2_a" "$game2_b"
click_point A 6 1
wait_for 30 "A's stone in both files of game 2 (232 bytes)" of_size 232 "$game2_a" "$game2_b"
menu B Gra g
answer B '^Poddaj grę$' Tak
wait_for 30 "the game summary on B after its resignation" dialog_open "$pid_b" "$summary"
wait_for 30 "the game summary on A after B's resignation" dialog_open "$pid_a" "$summary"
shoot resign_by_b
shoot_boxes_apart resign_by_b_summaries "$summary"
answer B "$summary" Escape
answer A "$summary" Escape
shoot resign_by_b_result
wait_for 30 "'R' 'W' (82 87) in both headers of game 2" result_is "82 87" "$game2_a" "$game2_b"
of_size 232 "$game2_a" "$game2_b" || fail "the resignation changed the records of game 2:$why"
same_records "$game2_a" "$game2_b"
result_is "82 66" "$file_a" "$file_b" || fail "game 2 changed game 1's result:$why"

# ================================================================ take back
# --- game 3, proposed by B on its turn; game 2's files are closed by it
remember_files
menu B Gra n submenu 9
wait_for 30 "a new archive file on both sides for game 3" new_files
game3_a=$new_a game3_b=$new_b
wait_for 30 "game 3's headers" of_size 32 "$game3_a" "$game3_b"
wait_for 30 "both to let go of game 2's files" eval '! holds_open "$pid_a" "$game2_a" && ! holds_open "$pid_b" "$game2_b"'

# --- what the archive tool makes of the two closed games
for side in A B; do
  dir=$(side_dir "$side")
  if [ $side = A ]; then g1=$file_a g2=$game2_a; else g1=$file_b g2=$game2_b; fi
  listing=$("$tavik_archive" list "$dir") || fail "$side: tavik-archive list $dir failed: $listing"
  echo "$listing" | grep -F "($(basename "$g1"))" | grep -qF 'wygrały czarne (poddanie)' ||
    fail "$side: tavik-archive list does not show game 1 won by black on resignation: $listing"
  echo "$listing" | grep -F "($(basename "$g2"))" | grep -qF 'wygrały białe (poddanie)' ||
    fail "$side: tavik-archive list does not show game 2 won by white on resignation: $listing"
  sgf=$("$tavik_archive" sgf "$g1") || fail "$side: tavik-archive sgf $(basename "$g1") failed"
  grep -qF 'RE[B+R]' <<<"$sgf" || fail "$side: the SGF of game 1 has no RE[B+R]: $sgf"
  sgf=$("$tavik_archive" sgf "$g2") || fail "$side: tavik-archive sgf $(basename "$g2") failed"
  grep -qF 'RE[W+R]' <<<"$sgf" || fail "$side: the SGF of game 2 has no RE[W+R]: $sgf"
  "$tavik_archive" check "$g2" >/dev/null || fail "$side: tavik-archive check finds fault with game 2"
done
say "B resigned: 'R' 'W' in both headers; list and SGF show both results"

# --- B plays C4 and takes it back; A agrees: both files back to the header
click_point B 2 5
wait_for 30 "B's C4 in both files of game 3 (132 bytes)" of_size 132 "$game3_a" "$game3_b"
menu B Gra c
answer A '^Cofnij ruch$' Tak takeback_move_question
wait_for 30 "both files of game 3 cut back to the header" of_size 32 "$game3_a" "$game3_b"
shoot takeback_move_done
say "B's move taken back on both sides"

# --- B plays C4 again, A passes and takes its pass back; B agrees
click_point B 2 5
wait_for 30 "B's C4 again in both files (132 bytes)" of_size 132 "$game3_a" "$game3_b"
menu A Polaczenie p
wait_for 30 "A's pass in A's file (232 bytes)" of_size 232 "$game3_a"
answer B "$notice" Return
wait_for 30 "A's pass in B's file (232 bytes)" of_size 232 "$game3_b"
menu A Gra c
answer B '^Cofnij ruch$' Tak takeback_pass_question
wait_for 30 "A's pass taken out of both files (132 bytes)" of_size 132 "$game3_a" "$game3_b"
say "A's pass taken back on both sides"

# --- A plays G8 and asks to take it back; B says "Nie"; A is told
click_point A 6 1
wait_for 30 "A's G8 in both files (232 bytes)" of_size 232 "$game3_a" "$game3_b"
menu A Gra c
answer B '^Cofnij ruch$' Nie takeback_refused_question
answer A "$information" Return takeback_refused_told
of_size 232 "$game3_a" "$game3_b" || fail "a refused take back changed the files:$why"
same_records "$game3_a" "$game3_b"
# Game 1 began with C4; game 2 with C4 and G8, as game 3 now.
[ "$(bytes "$game3_a" 32 100)" = "$(bytes "$file_a" 32 100)" ] ||
  fail "game 3's first record is not C4 alone, as game 1's"
[ "$(bytes "$game3_a" 132 100)" = "$(bytes "$game2_a" 132 100)" ] ||
  fail "game 3's second record is not C4 and G8, as game 2's"
say "a refused take back left both files at 232 bytes with the same records"

# ================================================================ resume
kill_relay() {  # the link breaks under both programs; neither chose "Rozłącz"
  kill -KILL "$relay_pid"
  wait "$relay_pid" 2>/dev/null
  relay_pid=""
  wait_for 30 "both programs to let go of their files after the relay's end" no_archive_open
}

# Relinks after a break, answers the resume question on the side to move,
# then the other side's own question (with the game's date, opponent and
# moves), and has the side to move play: both go on in their earlier files.
resume_game() {  # side-to-move size-before x y shot
  local side=$1 before=$2 x=$3 y=$4 shot=$5 other
  other=$(other_side "$side")
  kill_relay
  of_size "$before" "$game3_a" "$game3_b" || fail "the break changed game 3's files:$why"
  start_relay
  link_up
  local empty_a=$new_a empty_b=$new_b
  answer "$side" '^Przerwana gra$' Tak "$shot"
  answer "$other" '^Przerwana gra$' Tak "${shot}_waiting"
  wait_for 30 "both to take up game 3's files again" both_hold_open "$game3_a" "$game3_b"
  [ "$(grep -c "record '~PROOF [0-9a-f]\{64\}'" "$relay_log")" -ge 2 ] || fail "not both proved the broken link"
  grep -q "c>s record '~HELD [0-9a-f]* 0 9 " "$relay_log" || fail "B did not tell it holds game 3"
  grep -q "s>c record '~HELD [0-9a-f]* 1 9 " "$relay_log" || fail "A did not tell it holds game 3"
  grep -q "record '~RESUME [0-9a-f]* " "$relay_log" || fail "no ~RESUME through the relay"
  grep -q "record '~RESUME+ " "$relay_log" || fail "no ~RESUME+ through the relay"
  click_point "$side" "$x" "$y"
  wait_for 30 "$side's move in both earlier files of game 3 ($((before + 100)) bytes)" \
    of_size $((before + 100)) "$game3_a" "$game3_b"
  same_records "$game3_a" "$game3_b"
  shoot "${shot}_played"
  say "resumed with $side to move: game 3 grew from $before to $((before + 100)) bytes on both sides;" \
    "the files of the new link: A $(size_of "$empty_a" || echo gone), B $(size_of "$empty_b" || echo gone)"
}

# --- B plays E5; the relay dies with A to move; A is asked
click_point B 4 4
wait_for 30 "B's E5 in both files (332 bytes)" of_size 332 "$game3_a" "$game3_b"
resume_game A 332 2 6 resume_question_a
# --- and once more, with B to move
resume_game B 432 5 3 resume_question_b

# ================================================================ fast restore
# --- A leaves with "Rozłącz" (asked, "Tak"); the relay links them again
menu A Polaczenie r
answer A '^Rozłącz$' Tak
wait_for 30 "both to let go of their files after 'Rozłącz'" no_archive_open
session=$(($(relay_sessions) + 1))
link_up
current_b=$new_b
# B (black, to move on the fresh board) restores game 3, five turns long.
# The browser lists every whole game of its directory; the others are set
# aside first, so the one line is game 3's.
mkdir -p "$dir_b/aside"
for g in $(tvk_files "$dir_b"); do
  [ "$g" = "$game3_b" ] || [ "$g" = "$current_b" ] || mv "$g" "$dir_b/aside/"
done
remember_files
menu B Gra a
browser='^Archiwum gier$'
wait_for 30 "B's archive browser" dialog_open "$pid_b" "$browser"
xdo windowfocus --sync "$(dialog_of "$pid_b" "$browser")"
# Down makes the line current, Space selects it
xdo key Down space
shoot restore_browser
xdo key Tab space
wait_for 30 "B's archive browser to close at 'Przywróć zaznaczoną'" dialog_closed "$pid_b" "$browser"
transfer_seen() { grep -q "^$session c>s transfer " "$relay_log"; }
wait_for 60 "the transfer from B through the relay" transfer_seen
line=$(grep "^$session c>s transfer " "$relay_log")
[ "$line" = "$session c>s transfer fast=1 snapshots=5 dots=0" ] ||
  fail "the restore was not streamed without a '.' from A: the relay saw '$line'"
grep -q "^$session c>s record '~FAST 5'\$" "$relay_log" || fail "B sent no '~FAST 5'"
# A "." written before the answer would shift the relay's framing of A's
# records: the answer is seen whole only without one.
acknowledged() { grep -q "^$session s>c record '~ACK 5 [0-9a-f]*'\$" "$relay_log"; }
wait_for 30 "A's '~ACK 5 ...' through the relay" acknowledged
wait_for 30 "the transfer dialogs to close" eval 'dialog_closed "$pid_a" "^Przesyłanie stanu gry$" && dialog_closed "$pid_b" "^Przesyłanie stanu gry$"'
restored_a=""
restored_file_of_a() {  # A's file that holds the five restored turns
  local g
  for g in $(tvk_files "$dir_a"); do
    holds_open "$pid_a" "$g" && [ "$(size_of "$g")" = 532 ] && restored_a=$g && return 0
  done
  why=" A holds open: $(for g in $(tvk_files "$dir_a"); do holds_open "$pid_a" "$g" && echo "$(basename "$g") $(size_of "$g")"; done)"
  return 1
}
wait_for 30 "A to record the five restored turns in an open file" restored_file_of_a
holds_open "$pid_b" "$game3_b" || fail "B does not go on in game 3's file after restoring it"
same_records "$restored_a" "$game3_b"
shoot restored
# white is to move after five turns: A, white again
click_point A 3 2
wait_for 30 "A's move after the restore in both files (632 bytes)" of_size 632 "$restored_a" "$game3_b"
same_records "$restored_a" "$game3_b"
[ "$(bytes "$restored_a" 24 2)" = "1 9" ] || fail "A's restored file is not white's 9 x 9 game: $(bytes "$restored_a" 24 2)"
say "game 3 restored by B, streamed without a '.', and played on: both files 632 bytes"

check_sanitizer_logs
say "PASS (screenshots in $out)"
