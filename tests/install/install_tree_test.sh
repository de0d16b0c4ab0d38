#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what lands there, as a
# desktop would use it:
#   bin/tavik, bin/tavik-archive (when the build has it), bin/tavik-launcher
#   share/applications/tavik.desktop, whose Exec is that launcher
#   share/icons/hicolor/NxN/apps/tavik.png, a PNG of N x N, for every size
# and that the launcher starts the installed program in the user's data
# folder, made if missing, with the arguments it was given.
#
#   install_tree_test.sh CMAKE BUILD_DIR CONFIG HAS_ARCHIVE_TOOL OUTPUT_DIR

set -u -o pipefail

if [ $# -ne 5 ]; then
  echo "usage: $0 CMAKE BUILD_DIR CONFIG HAS_ARCHIVE_TOOL OUTPUT_DIR" >&2
  exit 2
fi
cmake=$1 build=$2 config=$3 has_archive_tool=$4 out=$5

failures=0
fail() {
  echo "install_tree: FAIL: $*" >&2
  failures=$((failures + 1))
}

rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd -P)
# Anything made where it should not be lands here, not in the test's directory.
cd "$out" || exit 1
prefix=$out/prefix
log=$out/install.log
if ! "$cmake" --install "$build" --prefix "$prefix" --config "$config" >"$log" 2>&1; then
  sed 's/^/    /' "$log" >&2
  echo "install_tree: FAIL: cmake --install into $prefix did not succeed" >&2
  exit 1
fi

# ---------------------------------------------------------------- programs

executable() {  # path what
  if [ ! -f "$1" ]; then
    fail "$2 is not installed at $1"
  elif [ ! -x "$1" ]; then
    fail "$2 at $1 is not executable"
  fi
}
executable "$prefix/bin/tavik" "the program"
if [ "$has_archive_tool" = 1 ]; then
  executable "$prefix/bin/tavik-archive" "the archive tool"
fi
launcher=$prefix/bin/tavik-launcher
executable "$launcher" "the launcher"
[ -f "$launcher" ] && { sh -n "$launcher" || fail "the launcher is not a valid sh script"; }

# ---------------------------------------------------------------- the port's capability

# The install ends with the command that gives the program the capability to
# listen on port 997, and does not run it.
wanted="  sudo setcap cap_net_bind_service=+ep $prefix/bin/tavik"
grep -qxF -- "$wanted" "$log" || fail "cmake --install does not print '$wanted': $(cat "$log")"
last_installed=$(grep -n -e '-- Installing: ' -e '-- Up-to-date: ' "$log" | tail -1 | cut -d: -f1)
told=$(grep -nxF -- "$wanted" "$log" | head -1 | cut -d: -f1)
[ -n "$told" ] && [ -n "$last_installed" ] && [ "$told" -gt "$last_installed" ] ||
  fail "the setcap command is not printed after the last file installed: $(cat "$log")"
grep -q 'port gry 997' "$log" || fail "the install does not say what the command is for: $(cat "$log")"
if command -v getcap >/dev/null 2>&1 && [ -f "$prefix/bin/tavik" ]; then
  [ -z "$(getcap "$prefix/bin/tavik")" ] || fail "cmake --install set a capability: $(getcap "$prefix/bin/tavik")"
fi

# ---------------------------------------------------------------- desktop entry

entry=$prefix/share/applications/tavik.desktop
# The value of a key of the [Desktop Entry] group, or nothing.
key() {
  awk -v want="$1" '
    /^\[/ { group = $0; next }
    group == "[Desktop Entry]" {
      eq = index($0, "=")
      if (eq > 0 && substr($0, 1, eq - 1) == want) { print substr($0, eq + 1); exit }
    }' "$entry"
}
expect_key() {  # key value
  local got
  got=$(key "$1")
  [ "$got" = "$2" ] || fail "tavik.desktop: $1 is '$got', expected '$2'"
}

if [ ! -f "$entry" ]; then
  fail "no desktop entry at $entry"
else
  [ "$(head -1 "$entry")" = "[Desktop Entry]" ] || fail "tavik.desktop does not begin with [Desktop Entry]"
  expect_key Type Application
  expect_key Name Tavik
  expect_key Icon tavik
  expect_key Terminal false
  # The prefix has no character the entry would have to quote.
  expect_key Exec "$launcher"
  categories=$(key Categories)
  for c in Game BoardGame; do
    [[ ";$categories" == *";$c;"* ]] || fail "tavik.desktop: Categories '$categories' lacks $c"
  done
  [ -n "$(key Comment)" ] || fail "tavik.desktop has no Comment"
  if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$entry" >"$out/validate.log" 2>&1 ||
      fail "desktop-file-validate: $(cat "$out/validate.log")"
  fi
fi

# ---------------------------------------------------------------- icons

bytes() {  # file offset count: decimal byte values on one line
  od -An -tu1 -v -j "$2" -N "$3" "$1" | tr -s ' \n' '  ' | sed 's/^ //; s/ $//'
}
be32() {  # file offset: a big-endian 32-bit number
  local -a b
  read -ra b <<<"$(bytes "$1" "$2" 4)"
  [ "${#b[@]}" -eq 4 ] || { echo -1; return; }
  echo $(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))
}

for n in 16 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${n}x${n}/apps/tavik.png
  if [ ! -f "$icon" ]; then
    fail "no ${n}x${n} icon at $icon"
    continue
  fi
  # The signature, then the first chunk, IHDR, with the width and height.
  [ "$(bytes "$icon" 0 8)" = "137 80 78 71 13 10 26 10" ] || { fail "${n}x${n}/apps/tavik.png is not a PNG"; continue; }
  [ "$(head -c 16 "$icon" | tail -c 4)" = IHDR ] || { fail "${n}x${n}/apps/tavik.png has no IHDR first"; continue; }
  w=$(be32 "$icon" 16) h=$(be32 "$icon" 20)
  [ "$w" = "$n" ] && [ "$h" = "$n" ] || fail "${n}x${n}/apps/tavik.png is $w x $h"
done

# ---------------------------------------------------------------- the launcher

# A program called tavik on the PATH that is not the installed one: the
# launcher must start the one next to it.
decoy=$out/decoy
mkdir -p "$decoy"
printf '#!/bin/sh\necho "the tavik on the PATH was started" >&2\nexit 97\n' >"$decoy/tavik"
chmod +x "$decoy/tavik"

runtime=$out/runtime
mkdir -p "$runtime"
chmod 700 "$runtime"

run_launcher() {  # home xdg-data-home launcher args...: its output in $out/launcher.log
  local home=$1 xdg=$2 path=$3
  shift 3
  if [ -n "$xdg" ]; then
    env HOME="$home" XDG_DATA_HOME="$xdg" PATH="$decoy:/usr/bin:/bin" \
      QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" "$path" "$@"
  else
    env -u XDG_DATA_HOME HOME="$home" PATH="$decoy:/usr/bin:/bin" \
      QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" "$path" "$@"
  fi >"$out/launcher.log" 2>&1
}

if [ -x "$launcher" ] && [ -x "$prefix/bin/tavik" ]; then
  # The installed program itself: it prints its help and ends.
  home=$out/home
  mkdir -p "$home"
  if run_launcher "$home" "" "$launcher" --help; then
    grep -q -- '--port' "$out/launcher.log" ||
      fail "the launcher's tavik --help does not print the program's help: $(cat "$out/launcher.log")"
  else
    fail "the launcher with --help failed: $(cat "$out/launcher.log")"
  fi
  [ -d "$home/.local/share/tavik" ] || fail "the launcher did not make \$HOME/.local/share/tavik"
  left=$(find "$home" -mindepth 1 -maxdepth 1 ! -name .local)
  [ -z "$left" ] || fail "the launcher left files in the home directory: $left"

  # Where it starts the program and with which arguments: the same launcher
  # beside a stand-in for the program that reports both.
  stub=$out/stub
  mkdir -p "$stub"
  cp "$launcher" "$stub/tavik-launcher"
  printf '#!/bin/sh\npwd -P\nfor a in "$@"; do echo "[$a]"; done\n' >"$stub/tavik"
  chmod +x "$stub/tavik"
  ln -sf "$stub/tavik-launcher" "$out/link-to-launcher"

  check_start() {  # what expected-dir home xdg launcher
    local what=$1 want=$2 home=$3 xdg=$4 path=$5 expected
    rm -rf "$home"
    mkdir -p "$home"
    if ! run_launcher "$home" "$xdg" "$path" --port 5997 "two words"; then
      fail "$what: the launcher failed: $(cat "$out/launcher.log")"
      return
    fi
    [ -d "$want" ] || { fail "$what: $want was not made"; return; }
    expected=$(printf '%s\n' "$(cd "$want" && pwd -P)" "[--port]" "[5997]" "[two words]")
    [ "$(cat "$out/launcher.log")" = "$expected" ] ||
      fail "$what: the program was started as '$(cat "$out/launcher.log")', expected '$expected'"
  }
  check_start "no XDG_DATA_HOME" "$out/h1/.local/share/tavik" "$out/h1" "" "$stub/tavik-launcher"
  check_start "XDG_DATA_HOME set" "$out/xdg/tavik" "$out/h2" "$out/xdg" "$stub/tavik-launcher"
  [ ! -e "$out/h2/.local" ] || fail "XDG_DATA_HOME set: the launcher made a folder under \$HOME all the same"
  check_start "relative XDG_DATA_HOME, ignored" "$out/h3/.local/share/tavik" "$out/h3" "rel/data" \
    "$stub/tavik-launcher"
  check_start "started through a link" "$out/h4/.local/share/tavik" "$out/h4" "" "$out/link-to-launcher"
  # Without arguments the program gets none: the launcher sets no port of its
  # own, so the port chosen in the program's menu holds.
  rm -rf "$out/h5" && mkdir -p "$out/h5"
  if run_launcher "$out/h5" "" "$stub/tavik-launcher"; then
    [ "$(cat "$out/launcher.log")" = "$(cd "$out/h5/.local/share/tavik" && pwd -P)" ] ||
      fail "no arguments: the program was started as '$(cat "$out/launcher.log")'"
  else
    fail "no arguments: the launcher failed: $(cat "$out/launcher.log")"
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "install_tree: $failures failure(s); the installed tree is in $prefix" >&2
  exit 1
fi
echo "install_tree: PASS"
