#!/usr/bin/env bash
# Makes the Debian package from this build with CPack, as scripts/package does
# from a release build, and checks it:
#   - the control fields, with libcap2-bin (setcap) among the dependencies;
#   - the postinst: executable, valid sh, giving the installed program the
#     capability to bind ports below 1024, and ending well when setcap fails
#     or is missing, with a note in Polish and English;
#   - the program in the data part, executable, where the postinst names it;
#   - lintian, when installed, says nothing about the maintainer scripts;
#   - as root: installed with dpkg into a throwaway root (its scripts run
#     outside a chroot, with DPKG_ROOT), the program there has
#     cap_net_bind_service, or the note says why the file system kept none;
#     then removed, leaving nothing behind. The machine's own dpkg database
#     and /usr are never touched.
#
#   package_test.sh CPACK BUILD_DIR CONFIG OUTPUT_DIR

set -u -o pipefail

if [ $# -ne 4 ]; then
  echo "usage: $0 CPACK BUILD_DIR CONFIG OUTPUT_DIR" >&2
  exit 2
fi
cpack=$1 build=$2 config=$3 out=$4

failures=0
fail() {
  echo "package: FAIL: $*" >&2
  failures=$((failures + 1))
}

rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd -P)
cd "$out" || exit 1

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -C "$config" -B "$out/deb" >"$out/cpack.log" 2>&1; then
  sed 's/^/    /' "$out/cpack.log" >&2
  echo "package: FAIL: cpack did not make the package" >&2
  exit 1
fi
debs=("$out"/deb/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "package: FAIL: expected one .deb in $out/deb, found: ${debs[*]}" >&2
  exit 1
fi
deb=${debs[0]}

# ---------------------------------------------------------------- control fields

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tavik ] || fail "Package is '$(field Package)'"
[ -n "$(field Version)" ] || fail "no Version"
depends=$(field Depends)
# One entry of the list, with or without a version.
has_dependency() { tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ *(.*$//; s/ *$//' | grep -qx -- "$1"; }
has_dependency libcap2-bin || fail "Depends lacks libcap2-bin: $depends"

# ---------------------------------------------------------------- control files

control=$out/control
dpkg-deb -e "$deb" "$control" || fail "dpkg-deb -e failed"
postinst=$control/postinst
mode_in_archive() {  # name: its mode as tar lists it in the control archive
  dpkg-deb --ctrl-tarfile "$deb" | tar tvf - | awk -v want="./$1" '$NF == want { print $1 }'
}
if [ ! -f "$postinst" ]; then
  fail "the package has no postinst"
else
  [ "$(mode_in_archive postinst)" = "-rwxr-xr-x" ] ||
    fail "postinst has mode '$(mode_in_archive postinst)' in the package, not -rwxr-xr-x"
  [ "$(head -1 "$postinst")" = "#!/bin/sh" ] || fail "postinst does not begin with #!/bin/sh"
  sh -n "$postinst" || fail "postinst is not a valid sh script"
  if command -v shellcheck >/dev/null 2>&1; then
    shellcheck -s sh "$postinst" >"$out/shellcheck.log" 2>&1 || fail "shellcheck on postinst: $(cat "$out/shellcheck.log")"
  fi
  grep -q 'setcap cap_net_bind_service=+ep "\$program"' "$postinst" ||
    fail "postinst does not run setcap cap_net_bind_service=+ep on the program"
fi
for f in control md5sums; do
  [ "$(mode_in_archive "$f")" = "-rw-r--r--" ] || fail "$f has mode '$(mode_in_archive "$f")' in the package"
done
for script in preinst prerm postrm; do
  [ ! -e "$control/$script" ] || fail "the package has a $script, which nothing needs"
done

# ---------------------------------------------------------------- the program

# Where the postinst looks for the program, without the root it may be given.
named=$(sed -n 's/^program="\${DPKG_ROOT:-}\(.*\)"$/\1/p' "$postinst" 2>/dev/null)
[ -n "$named" ] || fail "postinst names no program"
listed=$(dpkg-deb -c "$deb" | awk -v want=".$named" '$NF == want { print $1 }')
[ "$listed" = "-rwxr-xr-x" ] || fail "the program $named is '$listed' in the data, not an executable file"

# ---------------------------------------------------------------- postinst alone

# The postinst run by hand over a root of its own, with a setcap of the test's
# that writes down its arguments and fails as on a file system without
# extended attributes; and with no setcap at all.
fake=$out/fake-root
mkdir -p "$(dirname "$fake$named")"
cp "$postinst" "$out/postinst" 2>/dev/null
: >"$fake$named"
stub=$out/stub
mkdir -p "$stub"
cat >"$stub/setcap" <<EOF
#!/bin/sh
echo "\$*" >>"$out/setcap-calls"
echo "Failed to set capabilities on file '\$2' (Operation not supported)" >&2
exit 1
EOF
chmod +x "$stub/setcap"
run_postinst() {  # path-for-setcap args...: status in $status, stderr in $out/postinst.err
  local path=$1
  shift
  env -i PATH="$path" DPKG_ROOT="$fake" /bin/sh "$out/postinst" "$@" >"$out/postinst.out" 2>"$out/postinst.err"
  status=$?
}
if [ -f "$postinst" ]; then
  note_check() {  # what
    [ "$status" -eq 0 ] || fail "$1: postinst ended with $status: $(cat "$out/postinst.err")"
    grep -q 'nie udało się nadać programowi' "$out/postinst.err" || fail "$1: no Polish note: $(cat "$out/postinst.err")"
    grep -q 'could not give' "$out/postinst.err" || fail "$1: no English note: $(cat "$out/postinst.err")"
    grep -q 'Połączenie › Port' "$out/postinst.err" || fail "$1: the note does not name Połączenie › Port...: $(cat "$out/postinst.err")"
    grep -qF "$fake$named" "$out/postinst.err" || fail "$1: the note does not name $fake$named"
  }
  rm -f "$out/setcap-calls"
  run_postinst "$stub:/usr/bin:/bin" configure
  note_check "setcap fails"
  grep -q 'Operation not supported' "$out/postinst.err" || fail "setcap fails: its reason is not shown"
  [ "$(cat "$out/setcap-calls" 2>/dev/null)" = "cap_net_bind_service=+ep $fake$named" ] ||
    fail "setcap was run as '$(cat "$out/setcap-calls" 2>/dev/null)'"

  # A directory with sh's tools only: no setcap anywhere.
  bare=$out/bare
  mkdir -p "$bare"
  run_postinst "$bare" configure
  note_check "no setcap"

  rm -f "$out/setcap-calls"
  for arg in abort-upgrade abort-remove abort-deconfigure; do
    run_postinst "$stub:/usr/bin:/bin" "$arg" 1.2.0
    [ "$status" -eq 0 ] || fail "postinst $arg ended with $status"
  done
  [ ! -e "$out/setcap-calls" ] || fail "postinst abort-* ran setcap: $(cat "$out/setcap-calls")"
  run_postinst "$stub:/usr/bin:/bin" nonsense
  [ "$status" -ne 0 ] || fail "postinst with an unknown argument ended with 0"
fi

# ---------------------------------------------------------------- lintian

if command -v lintian >/dev/null 2>&1; then
  lintian --pedantic -I -E --tag-display-limit 0 "$deb" >"$out/lintian.log" 2>&1
  # What it says of the maintainer scripts; the rest is only kept in the log.
  if grep -E '^[EWIPX]: ' "$out/lintian.log" | grep -Ei 'postinst|maintainer-script|control-file|setcap' >"$out/lintian-scripts.log"; then
    fail "lintian on the maintainer scripts: $(cat "$out/lintian-scripts.log")"
  fi
else
  echo "package: lintian is not installed; not run"
fi

# ---------------------------------------------------------------- installed

if [ "$(id -u)" -ne 0 ]; then
  echo "package: not root, so the package is not installed into a throwaway root"
else
  root=$out/root
  admin=$root/var/lib/dpkg
  mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
  : >"$admin/status"
  : >"$admin/available"
  dpkg_here() {
    dpkg --root="$root" --force-script-chrootless --force-depends --log=/dev/null "$@"
  }
  # Whether a file in this folder can keep a capability at all.
  probe=$out/probe
  cp /bin/true "$probe"
  can_keep=0
  setcap cap_net_bind_service=+ep "$probe" 2>/dev/null && getcap "$probe" | grep -q cap_net_bind_service && can_keep=1

  if ! dpkg_here -i "$deb" >"$out/install.log" 2>&1; then
    fail "dpkg -i into $root failed: $(cat "$out/install.log")"
  else
    caps=$(getcap "$root$named" 2>&1)
    if [ "$can_keep" = 1 ]; then
      [[ "$caps" == *"cap_net_bind_service=ep"* ]] || fail "getcap on the installed program: '$caps'"
      ! grep -q 'nie udało się' "$out/install.log" || fail "a note about setcap although it worked: $(cat "$out/install.log")"
    else
      echo "package: this file system keeps no capabilities; the postinst's note is checked instead"
      grep -q 'nie udało się nadać programowi' "$out/install.log" ||
        fail "setcap cannot work here, and the postinst said nothing: $(cat "$out/install.log")"
    fi
    dpkg-query --admindir="$admin" -W -f='${Status}' tavik 2>/dev/null | grep -q "install ok installed" ||
      fail "dpkg does not count the package installed"
    # Installed again over itself: the new file gets the capability again.
    dpkg_here -i "$deb" >"$out/reinstall.log" 2>&1 || fail "dpkg -i over the installed package failed"
    if [ "$can_keep" = 1 ]; then
      [[ "$(getcap "$root$named" 2>&1)" == *"cap_net_bind_service=ep"* ]] ||
        fail "after installing again, getcap: '$(getcap "$root$named" 2>&1)'"
    fi
    dpkg_here --purge tavik >"$out/purge.log" 2>&1 || fail "dpkg --purge failed: $(cat "$out/purge.log")"
    left=$(find "$root" -path "$root/var" -prune -o -mindepth 1 -print)
    [ -z "$left" ] || fail "the removed package left: $left"
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "package: $failures failure(s); the package is $deb" >&2
  exit 1
fi
echo "package: PASS"
