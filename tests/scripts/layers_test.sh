#!/usr/bin/env bash
# Each folder under src/ is a library that may include and link only the folders below it:
#
#   platform < settings, shared < message, dialogs < tray < app < the files right in src/
#
# Folders on one level (settings and shared, message and dialogs) do not reach each other
# either, and only the source files of src/platform include the headers of X11, xcb, PulseAudio
# and libsndfile (none of our headers does).
# Fails naming every file and line that breaks the rule; tests/ and bench/ are not looked at.
# It first checks itself on a small tree, clean and then with faults planted in it.
set -uo pipefail
root=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/../.." && pwd)

declare -A level=([platform]=0 [settings]=1 [shared]=1 [message]=2 [dialogs]=2 [tray]=3 [app]=4)
top_level=5
desktop_headers='X11|xcb|pulse|sndfile'

# reaches WHERE FOLDER OWN-LEVEL VERB TARGET: fails, saying why, when FOLDER may not reach TARGET.
reaches() {
  local where=$1 folder=$2 own=$3 verb=$4 target=$5 how=above
  [[ -n ${level[$target]+set} && $target != "$folder" ]] || return 0
  ((level[$target] < own)) && return 0
  ((level[$target] == own)) && how=beside
  echo "$where: ${folder:-src} $verb $target, which is $how it"
  return 1
}

# check_file FILE WHERE FOLDER OWN-LEVEL: the includes of a source file, the links of a
# CMakeLists.txt. Prints each fault; fails when there is one.
check_file() {
  local file=$1 where=$2 folder=$3 own=$4 faults=0 n=0 line target
  if [[ ${file##*/} == CMakeLists.txt ]]; then
    while IFS= read -r target; do
      reaches "$where" "$folder" "$own" links "${target#tockbell_}" || faults=$((faults + 1))
    done < <(grep -o -E 'tockbell_[a-z]+' -- "$file" | sort -u)
    return $((faults > 0))
  fi
  while IFS= read -r line || [[ -n $line ]]; do
    n=$((n + 1))
    [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"\<]([^\"\>]*)[\"\>] ]] || continue
    target=${BASH_REMATCH[1]}
    if [[ $target == *..* ]]; then
      echo "$where:$n: includes $target: name our headers from src/ (folder/file.h)"
      faults=$((faults + 1))
    elif [[ $target =~ ^($desktop_headers)[/.] && ($folder != platform || $file == *.h) ]]; then
      echo "$where:$n: includes $target: only src/platform's source files use the desktop's" \
        "libraries"
      faults=$((faults + 1))
    elif [[ $target == */* ]]; then
      reaches "$where:$n" "$folder" "$own" includes "${target%%/*}" || faults=$((faults + 1))
    fi
  done <"$file"
  return $((faults > 0))
}

# check_layers SRC: prints each fault under the folder SRC; fails when there is one.
check_layers() {
  local src=$1 faults=0 file rel folder own
  while IFS= read -r -d '' file; do
    rel=${file#"$src"/}
    folder="" own=$top_level
    if [[ $rel == */* ]]; then
      folder=${rel%%/*}
      if [[ -z ${level[$folder]+set} ]]; then
        echo "src/$rel: src/$folder has no level: give it one in tests/scripts/layers_test.sh"
        faults=$((faults + 1))
        continue
      fi
      own=${level[$folder]}
    fi
    check_file "$file" "src/$rel" "$folder" "$own" || faults=$((faults + 1))
  done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.h.in' \
    -o -name CMakeLists.txt \) -print0 | sort -z)
  ((faults == 0))
}

failures=0
expect_faults() { # expect_faults DESCRIPTION COUNT SRC
  local out count
  out=$(check_layers "$3")
  count=$(grep -c . <<<"$out")
  if ((count == $2)); then
    echo "ok: $1"
  else
    echo "FAIL: $1: expected $2 faults, found $count"
    failures=$((failures + 1))
  fi
  [[ -z $out ]] || printf '   %s\n' "${out//$'\n'/$'\n   '}"
}

scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
plant() { # plant FILE LINE...: appends the lines to the scratch tree's src/FILE
  local file=$scratch/src/$1
  shift
  mkdir -p -- "${file%/*}"
  printf '%s\n' "$@" >>"$file"
}
plant platform/desktop/base.h '#include <QString>' '#include <sys/types.h>'
plant platform/desktop/base.cpp '#include "platform/desktop/base.h"' '#include <X11/Xlib.h>'
plant settings/holders.h '#include "platform/desktop/base.h"' '#include "settings/other.h"'
plant tray/frmtray.cpp '#include "message/frmmessage.h"' '#include "dialogs/frmsettings.h"'
plant app/CMakeLists.txt 'target_link_libraries(tockbell_app PRIVATE tockbell_tray tockbell_core)'
plant main.cpp '#include "app/program.h"' '#include "frmtray.moc"'
expect_faults "a tree that keeps the rule passes" 0 "$scratch/src"

plant platform/desktop/clock.cpp '#include "settings/holders.h"'
plant message/frmmessage.cpp '#include "dialogs/frmsettings.h"'
plant settings/CMakeLists.txt 'target_link_libraries(tockbell_settings PUBLIC tockbell_tray)'
plant dialogs/frmsettings.cpp '#include <pulse/context.h>' '#include "../tray/frmtray.h"'
plant extra/thing.h '#include "platform/desktop/base.h"'
plant platform/desktop/keys.h '#include <xcb/xcb.h>'
expect_faults "an include above, one beside, a link above, a desktop header outside platform or \
in a header, a path with .. and a folder with no level each fail" 7 "$scratch/src"

if check_layers "$root/src"; then
  echo "ok: src/ keeps its layers"
else
  echo "FAIL: src/ breaks its layers (above)"
  failures=$((failures + 1))
fi
exit $((failures > 0))
