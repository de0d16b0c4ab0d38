#!/usr/bin/env bash
# Every list of the build is required: a file that a list names and that is
# not there stops the configure, naming it, instead of leaving out the
# sources, the suite or the fuzz target it held. In a copy of the source
# tree, each file of the table is moved away in turn and the tree configured
# (the tests and benchmarks on, and the fuzz project on its own); the copy
# configures before and after the table, so a failure is the moved file's.
#
#   required_lists_test.sh CMAKE GENERATOR SOURCE_DIR OUTPUT_DIR

set -u -o pipefail

if [ $# -ne 4 ]; then
  echo "usage: $0 CMAKE GENERATOR SOURCE_DIR OUTPUT_DIR" >&2
  exit 2
fi
cmake=$1 generator=$2 source=$3 out=$4

failures=0
fail() {
  echo "required_lists: FAIL: $*" >&2
  failures=$((failures + 1))
}

rm -rf "$out"
mkdir -p "$out/tree"
tree=$out/tree
# The sources only: no build folder and no repository.
tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$tree" -xf - || {
  echo "required_lists: cannot copy $source" >&2
  exit 1
}

# configure PROJECT LOG: configures the copy's main project ("main") or its
# fuzz project ("fuzz") into a folder of its own, kept from one call to the
# next; its output goes to LOG. Succeeds when CMake does.
configure() {
  local project=$1 log=$2
  if [ "$project" = fuzz ]; then
    "$cmake" -S "$tree/fuzz" -B "$out/fuzz" -G "$generator" >"$log" 2>&1
  else
    "$cmake" -S "$tree" -B "$out/main" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
      -DTAVIK_TESTS=ON -DTAVIK_BENCH=ON >"$log" 2>&1
  fi
}

# Both projects configure as they are.
for project in main fuzz; do
  if ! configure "$project" "$out/$project-before.log"; then
    sed 's/^/    /' "$out/$project-before.log" >&2
    fail "the untouched copy's $project project does not configure"
  fi
done
if [ "$failures" -ne 0 ]; then
  exit 1
fi

# project  file, relative to the tree  (what it holds)
cases=(
  "main src/ui/window.cmake"            # the main window's sources
  "main src/ui/dialogs.cmake"           # the dialogs' sources
  "main tests/ui/window.cmake"          # window_tests
  "main tests/ui/dialogs.cmake"         # dialogs_tests and the boxes' suites
  "main tests/e2e/linked.cmake"         # linked_tests
  "main tests/e2e/described_peer.cmake" # pass_count_e2e_tests
  "main tests/hostile/network.cmake"    # a hostile fragment
  "main tests/hostile/write_queue.cmake"
  "main bench/link.cmake"               # link_bench
  "main bench/hostile_window.cmake"     # a hostile benchmark fragment
  "fuzz fuzz/fuzz_archive_file.cpp"     # a fuzz target
  "fuzz src/rules/history.cpp"          # a logic source of the fuzz targets
)
for entry in "${cases[@]}"; do
  read -r project file <<<"$entry"
  name=$(basename "$file")
  if [ ! -f "$tree/$file" ]; then
    fail "$file is not in the tree"
    continue
  fi
  mv "$tree/$file" "$tree/$file.moved"
  log="$out/without-${file//\//_}.log"
  if configure "$project" "$log"; then
    fail "without $file the $project project still configures"
  # CMake names the file by its full path, or a source by the name its list
  # gives it, alone on a line.
  elif ! grep -qF "$tree/$file" "$log" && ! grep -qxE "[[:space:]]*$name" "$log"; then
    sed 's/^/    /' "$log" >&2
    fail "without $file the $project configure fails without naming it"
  fi
  mv "$tree/$file.moved" "$tree/$file"
done

# Everything back: both configure again.
for project in main fuzz; do
  if ! configure "$project" "$out/$project-after.log"; then
    sed 's/^/    /' "$out/$project-after.log" >&2
    fail "the restored copy's $project project does not configure"
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "required_lists: $failures failure(s)" >&2
  exit 1
fi
rm -rf "$out"
echo "required_lists: each of ${#cases[@]} listed files, when missing, stops the configure and is named"
