#!/usr/bin/env bash
# The built program with no display at all (no DISPLAY, no WAYLAND_DISPLAY,
# no QT_QPA_PLATFORM), as on a server or in a packager's build: --help prints
# the Polish help and ends with 0, a mistake in the options ends with 2 and
# its message, and Qt's own -platform still reaches Qt.
#
#   no_display_test.sh TAVIK OUTPUT_DIR

set -u -o pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 TAVIK OUTPUT_DIR" >&2
  exit 2
fi
tavik=$1 out=$2

failures=0
fail() {
  echo "no_display: FAIL: $*" >&2
  failures=$((failures + 1))
}

if [ ! -x "$tavik" ]; then
  echo "no_display: FAIL: no executable at $tavik" >&2
  exit 1
fi
case $tavik in /*) ;; *) tavik=$PWD/$tavik ;; esac
rm -rf "$out"
mkdir -p "$out"
# Anything the program leaves behind lands here; a program that Qt aborts
# leaves no core file.
cd "$out" || exit 1
ulimit -c 0

# run NAME ARGS...: the program without a display; its exit status in
# $status, its output in $out/NAME.out and $out/NAME.err.
run() {
  local name=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$out/runtime" \
    "$tavik" "$@" </dev/null >"$out/$name.out" 2>"$out/$name.err"
  status=$?
}
show() {  # name
  echo "  stdout: $(cat "$out/$1.out")"
  echo "  stderr: $(cat "$out/$1.err")"
}
mkdir -p "$out/runtime"
chmod 700 "$out/runtime"

# ---------------------------------------------------------------- --help

for args in "--help" "-h" "-platform offscreen --port 5997 --help"; do
  name=help-$(echo "$args" | tr ' ' '_')
  # shellcheck disable=SC2086
  run "$name" $args
  if [ "$status" -ne 0 ]; then
    fail "tavik $args ended with $status, not 0"$'\n'"$(show "$name")"
    continue
  fi
  grep -q '^Użycie: tavik \[opcje\]$' "$out/$name.out" ||
    fail "tavik $args: no 'Użycie: tavik [opcje]' on stdout"$'\n'"$(show "$name")"
  grep -q -- '--port N  *Port gry obu stron na to uruchomienie' "$out/$name.out" &&
    grep -q -- 'Połączenie › Port\.\.\. (domyślnie 997)\.' "$out/$name.out" ||
    fail "tavik $args: the help does not describe --port"$'\n'"$(show "$name")"
  grep -q -- '-h, --help  *Wyświetla tę pomoc\.' "$out/$name.out" ||
    fail "tavik $args: the help does not describe --help"$'\n'"$(show "$name")"
  if grep -q -i -e 'usage' -e 'displays help' "$out/$name.out" "$out/$name.err"; then
    fail "tavik $args: English text in the help"$'\n'"$(show "$name")"
  fi
  [ -s "$out/$name.err" ] && fail "tavik $args wrote to stderr"$'\n'"$(show "$name")"
done

# ---------------------------------------------------------------- mistakes

check_mistake() {  # name expected-text args...
  local name=$1 text=$2
  shift 2
  run "$name" "$@"
  if [ "$status" -ne 2 ]; then
    fail "tavik $* ended with $status, not 2"$'\n'"$(show "$name")"
    return
  fi
  grep -q -F -- "$text" "$out/$name.err" || fail "tavik $*: no '$text' on stderr"$'\n'"$(show "$name")"
  [ -s "$out/$name.out" ] && fail "tavik $* wrote to stdout"$'\n'"$(show "$name")"
  if grep -q -i -e 'display' -e 'usage' "$out/$name.err"; then
    fail "tavik $*: more than the program's own message"$'\n'"$(show "$name")"
  fi
}
check_mistake port-abc "tavik: opcja --port wymaga liczby od 1 do 65535" --port abc
check_mistake port-missing "tavik: opcja --port wymaga liczby od 1 do 65535" --port
check_mistake port-zero "tavik: opcja --port wymaga liczby od 1 do 65535" --port 0
check_mistake unknown "tavik: nieznana opcja „--bogus”" --bogus

# ---------------------------------------------------------------- Qt's options

# A platform that does not exist: Qt must get the option and refuse it by
# name, where the program's own parser would have called it unknown.
run qt-platform -platform tavik-no-such-platform
if [ "$status" -eq 0 ] || [ "$status" -eq 2 ]; then
  fail "tavik -platform tavik-no-such-platform ended with $status"$'\n'"$(show qt-platform)"
fi
grep -q 'tavik-no-such-platform' "$out/qt-platform.err" ||
  fail "Qt did not name the platform it was given"$'\n'"$(show qt-platform)"
grep -q 'nieznana opcja' "$out/qt-platform.err" &&
  fail "the program refused Qt's -platform"$'\n'"$(show qt-platform)"

if [ "$failures" -ne 0 ]; then
  echo "no_display: $failures failure(s)" >&2
  exit 1
fi
echo "no_display: --help, mistakes and Qt's -platform answered without a display"
