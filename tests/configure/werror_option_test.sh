#!/usr/bin/env bash
# Configures the source tree twice in fresh directories and reads the compile
# lines CMake writes: a plain configure warns (-Wall -Wextra) but never stops
# on a warning, so that another compiler's new warning cannot break a user's
# or a distribution's build; -DTAVIK_WERROR=ON adds -Werror to every line.
#
#   werror_option_test.sh CMAKE GENERATOR SOURCE_DIR OUTPUT_DIR

set -u -o pipefail

if [ $# -ne 4 ]; then
  echo "usage: $0 CMAKE GENERATOR SOURCE_DIR OUTPUT_DIR" >&2
  exit 2
fi
cmake=$1 generator=$2 source=$3 out=$4

failures=0
fail() {
  echo "werror_option: FAIL: $*" >&2
  failures=$((failures + 1))
}

rm -rf "$out"
mkdir -p "$out"

# Configures into $out/$1 with the remaining arguments; prints the compile
# lines, one a line.
compile_lines() {
  local dir=$out/$1
  shift
  if ! "$cmake" -S "$source" -B "$dir" -G "$generator" "$@" >"$dir.log" 2>&1; then
    sed 's/^/    /' "$dir.log" >&2
    fail "configuring $dir ($*) did not succeed"
    return
  fi
  grep -E '^ *"command": ' "$dir/compile_commands.json"
}

# check NAME WANT_WERROR [cmake arguments...]
check() {
  local name=$1 want=$2
  shift 2
  local lines
  lines=$(compile_lines "$name" "$@")
  local total
  total=$(printf '%s\n' "$lines" | grep -c '"command"')
  if [ "$total" -lt 10 ]; then
    fail "$name: only $total compile lines in compile_commands.json"
    return
  fi
  local missing
  missing=$(printf '%s\n' "$lines" | grep -v -e ' -Wall ' | head -1)
  [ -z "$missing" ] && missing=$(printf '%s\n' "$lines" | grep -v -e ' -Wextra ' | head -1)
  [ -n "$missing" ] && fail "$name: a compile line without -Wall -Wextra: $missing"
  local with
  with=$(printf '%s\n' "$lines" | grep -c -E -e ' -Werror( |"|$)')
  if [ "$want" = yes ] && [ "$with" -ne "$total" ]; then
    fail "$name: $((total - with)) of $total compile lines lack -Werror"
  fi
  if [ "$want" = no ] && [ "$with" -ne 0 ]; then
    fail "$name: $with of $total compile lines stop on warnings (-Werror)"
  fi
}

check plain no -DCMAKE_BUILD_TYPE=Release
check werror yes -DCMAKE_BUILD_TYPE=Release -DTAVIK_WERROR=ON

if [ "$failures" -ne 0 ]; then
  echo "werror_option: $failures failure(s)" >&2
  exit 1
fi
echo "werror_option: plain build warns without -Werror; TAVIK_WERROR=ON adds it"
