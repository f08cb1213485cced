#!/usr/bin/env bash
# While one instance runs, any further start ends at once, silently, whatever its arguments.
set -euo pipefail
source "$(dirname -- "$0")/lib.sh"
e2e_setup "$@"

create_default_store

start_tockbell
resident=$TOCKBELL_PID
wait_for_tray_icon "$resident" 15 || abort "the resident instance docked no tray icon"
windows_before=$(managed_windows)

for args in "" /MES /XYZ; do
  label=${args:-no arguments}
  if [[ -n $args ]]; then start_tockbell "$args"; else start_tockbell; fi
  second=$TOCKBELL_PID
  require_exit "$second" 0
  assert_eq "$windows_before" "$(managed_windows)" "second start ($label) opened no window"
  assert_eq "" "$(find_windows "$TOCKBELL_TITLE")" "second start ($label) showed no box"
  check "second start ($label): the first instance still runs" proc_running "$resident"
  check "second start ($label): still one tray icon" wait_for_tray_icons 1 5
done
screenshot after-second-starts

stop_tockbell "$resident"
e2e_finish
