#!/usr/bin/env bash
# Both Debian packages, built twice from the last commit as two people would build them: two
# clones in different folders, checked out at different times, one built inside its tree with
# umask 022, the other outside it with umask 002, one after the other. The two builds must give the
# same bytes, and lintian must pass on the second pair too.
#
#   bash tests/package/reproducible_test.sh [WORK-FOLDER]
#
# Uncommitted changes are not built: each build is a clone of HEAD. The packages, the build logs
# and, when the packages differ, diffoscope's report (when diffoscope is installed) stay in
# WORK-FOLDER (default: build-reproducible/ of the source tree).
set -uo pipefail
root=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/../.." && pwd)
work=${1:-$root/build-reproducible}
passed=0
failed=0

ok() {
  echo "ok: $1"
  ((++passed))
}
not_ok() {
  echo "FAIL: $1"
  ((++failed))
}
finish() {
  echo "reproducible: $passed passed, $failed failed"
  ((failed == 0 && passed > 0))
  exit
}

rm -rf -- "$work"
mkdir -p -- "$work"
work=$(cd -- "$work" && pwd)
first=$work/first/tockbell
second=$work/second/a/longer/path/to/tockbell-checkout
second_build=$work/second-build

for tree in "$first" "$second"; do
  if ! git clone --quiet --no-hardlinks -- "$root" "$tree" >>"$work/clone.log" 2>&1; then
    not_ok "cloning $root (see $work/clone.log)"
    finish
  fi
done
# Another checkout time: every file of the second clone as if checked out years earlier.
git -C "$second" ls-files -z | (cd -- "$second" && xargs -0 touch -d '2001-02-03 04:05:06')

# package TREE BUILD-FOLDER UMASK LOG: scripts/package of that clone, with nothing of the
# caller's release settings, and only what the packages hold built.
package() {
  (
    umask "$3"
    unset SOURCE_DATE_EPOCH TOCKBELL_BUILD_DIR
    [[ -z $2 ]] || export TOCKBELL_BUILD_DIR=$2
    "$1/scripts/package" -DTOCKBELL_BUILD_TESTS=OFF -DTOCKBELL_BUILD_BENCH=OFF
  ) >"$4" 2>&1
}
if ! package "$first" "" 022 "$work/first.log"; then
  not_ok "scripts/package in $first (see $work/first.log)"
  finish
fi
if ! package "$second" "$second_build" 002 "$work/second.log"; then
  not_ok "scripts/package in $second (see $work/second.log)"
  finish
fi

arch=$(dpkg --print-architecture)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$second_build/CMakeCache.txt")
names=("tockbell_${version}_$arch.deb" "tockbell-dbgsym_${version}_$arch.ddeb")
for name in "${names[@]}"; do
  a=$first/build/package/$name
  b=$second_build/package/$name
  if [[ ! -s $a || ! -s $b ]]; then
    not_ok "$name was made by both builds"
    continue
  fi
  if cmp -s -- "$a" "$b"; then
    ok "$name is the same bytes from both builds"
  else
    not_ok "$name differs between the builds"
    if command -v diffoscope >/dev/null; then
      diffoscope --text "$work/$name.diffoscope.txt" -- "$a" "$b" >/dev/null 2>&1
      echo "  diffoscope: $work/$name.diffoscope.txt"
      head -n 60 -- "$work/$name.diffoscope.txt" | sed 's/^/  /'
    else
      diff <(dpkg-deb -c "$a") <(dpkg-deb -c "$b") | head -n 40 | sed 's/^/  /'
    fi
  fi
  cp -- "$b" "$work/"
done

# The umask-002 pair, both at once as a release uploads them.
if lintian --pedantic --info --display-experimental "$second_build/package/${names[0]}" \
  "$second_build/package/${names[1]}" >"$work/lintian.txt" 2>&1 &&
  ! grep -qE '^[EWIPX]: ' "$work/lintian.txt"; then
  ok "lintian --pedantic has no tag for the packages built with umask 002"
else
  not_ok "lintian on the packages built with umask 002:"
  sed 's/^/  /' "$work/lintian.txt"
fi
finish
