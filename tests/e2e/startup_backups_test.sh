#!/usr/bin/env bash
# Starts on a store that stays unreadable: each is moved aside as Tockbell.ini.bad-<UTC time>
# before the defaults are written, the same bytes are not kept twice, and only the newest five
# backups stay.
# Usage: bash startup_backups_test.sh PATH-OF-TOCKBELL
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname -- "$0")/lib.sh"
e2e_setup "$@"

create_default_store
broken=$(sed 's/^MessageIcon=.*/MessageIcon=four/' -- "$(store_path)")
folder=$(dirname -- "$(store_path)")
backups() { find "$folder" -maxdepth 1 -type f -name 'Tockbell.ini.bad-*' | sort; }

# bad_start TEXT [SHOT]: the store holds TEXT; the start warns (a screenshot SHOT of it), and ends
# when the warning is closed.
bad_start() {
  printf '%s\n' "$1" | write_store
  start_tockbell
  require_window "$TOCKBELL_TITLE"
  if [[ -n ${2:-} ]]; then
    wait_for_window_drawn "$WINDOW_ID" || true
    screenshot "$2" "$WINDOW_ID" >/dev/null
  fi
  press_key "$WINDOW_ID" Return
  require_exit "$TOCKBELL_PID" 0
}

# kept_whole TEXT: one of the backups holds exactly TEXT (and its line end).
kept_whole() {
  local backup
  for backup in $(backups); do
    [[ $(cat -- "$backup") == "$1" ]] && return 0
  done
  return 1
}

# Thirty starts; every second one on a different broken file.
most=0
whole=0
same=0
for ((start = 0; start < 30; start++)); do
  text="$broken
; broken file $((start / 2))"
  before=$(backups)
  shot=""
  ((start == 29)) && shot=warning-same-bytes
  bad_start "$text" "$shot"
  count=$(backups | wc -l)
  ((count > most)) && most=$count
  kept_whole "$text" && whole=$((whole + 1))
  ((start % 2 == 1)) && [[ $(backups) == "$before" ]] && same=$((same + 1))
done
assert_eq 5 "$most" "at most five backups after thirty starts on a broken store"
assert_eq 30 "$whole" "after every start a backup holds the broken file whole"
assert_eq 15 "$same" "a start on the same bytes as the one before keeps no second copy"
check "the store holds the defaults again" grep -qx 'MessageIcon=4' "$(store_path)"

e2e_finish
