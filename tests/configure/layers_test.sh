#!/usr/bin/env bash
# The build keeps the layers: each library's sources are compiled with the
# include directories of that library and of what it links, nothing more.
# For each library this takes the real compile line of one of its sources
# from compile_commands.json and compiles two one-line files with it: one
# that includes a header the library may use (it must compile) and one for
# each header of a layer it must not reach (each must fail, for want of that
# header).
#
#   layers_test.sh BUILD_DIR SOURCE_DIR

set -u -o pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR SOURCE_DIR" >&2
  exit 2
fi
build=$1 source=$2
commands=$build/compile_commands.json
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "layers: FAIL: $*" >&2
  failures=$((failures + 1))
}

# The compile line of one source file, without its output and input.
compile_line() {
  local file=$source/$1
  grep -F -e "-c $file\"" "$commands" | head -1 |
    sed -e 's/^ *"command": "//' -e 's/",$//' -e 's/\\"/"/g' \
        -e 's/ -o [^ ]*//' -e "s# -c $file##"
}

# probe LIBRARY_SOURCE HEADER: compiles a file that includes HEADER with the
# compile line of LIBRARY_SOURCE; prints the compiler's complaints.
probe() {
  local line
  line=$(compile_line "$1")
  if [ -z "$line" ]; then
    echo "no compile line for $1"
    return 2
  fi
  printf '#include "%s"\n' "$2" >"$work/probe.cpp"
  # shellcheck disable=SC2086  # the line is split into its words on purpose
  (cd "$build" && $line -fsyntax-only "$work/probe.cpp" 2>&1)
}

# check LIBRARY_SOURCE ALLOWED_HEADER FORBIDDEN_HEADER...
check() {
  local from=$1 allowed=$2
  shift 2
  local out
  if ! out=$(probe "$from" "$allowed"); then
    fail "$from cannot include $allowed, which it may: $out"
    return
  fi
  for header in "$@"; do
    if out=$(probe "$from" "$header"); then
      fail "$from can include $header, against the layers"
    # A here-string, not a pipe: grep -q stops at its first match, and under
    # pipefail a writer cut off by that would count as a failure.
    elif ! grep -q -F -e "$header: No such file or directory" <<<"$out"; then
      fail "$from including $header failed for another reason: $out"
    fi
  done
}

check src/rules/board.cpp rules/history.h \
  text/cp1250.h wire/codec.h notices/notices.h match/ports.h archive/header.h net/link.h program/program.h \
  ui/board_geometry.h
check src/rules/game.cpp rules/game.h \
  text/cp1250.h wire/codec.h notices/notices.h match/ports.h archive/header.h net/link.h program/program.h
check src/wire/codec.cpp rules/snapshot.h \
  text/cp1250.h notices/notices.h archive/header.h match/ports.h net/link.h program/program.h ui/tforma.h
check src/wire/record.cpp rules/game.h \
  text/cp1250.h notices/notices.h archive/recorder.h match/match.h net/network.h platform/qt_network.h
check src/archive/header.cpp rules/snapshot.h \
  wire/record.h match/ports.h net/link.h program/program.h platform/archive_read.h ui/tforma.h
check src/match/match.cpp rules/board.h \
  archive/header.h net/link.h program/program.h platform/qt_notices.h ui/board_geometry.h
check src/match/match.cpp wire/codec.h net/network.h
check src/net/link.cpp match/match.h \
  archive/recorder.h program/program.h program/window_actions.h platform/qt_network.h ui/tforma.h
check src/program/program.cpp net/network.h \
  platform/qt_notices.h ui/tforma.h app/tavik_app.h

if [ "$failures" -ne 0 ]; then
  echo "layers: $failures failure(s)" >&2
  exit 1
fi
echo "layers: every library reaches only the headers of its own layer and below"
