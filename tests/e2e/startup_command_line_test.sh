#!/usr/bin/env bash
# An unknown command line while no instance runs: a warning naming it, then the program ends.
set -euo pipefail
source "$(dirname -- "$0")/lib.sh"
e2e_setup "$@"

create_default_store

for arg in /XYZ abc; do
  name=${arg//[^A-Za-z0-9]/}
  start_tockbell "$arg"
  pid=$TOCKBELL_PID
  require_window "$TOCKBELL_TITLE"
  box=$WINDOW_ID
  assert_eq "$TOCKBELL_TITLE" "$(window_name "$box")" "title of the warning for '$arg'"
  assert_eq "$pid" "$(window_pid "$box")" "the warning for '$arg' belongs to the started program"
  check "'$arg': the program waits for OK" proc_running "$pid"
  screenshot "unknown-command-line-$name"
  press_key "$box" Return
  require_exit "$pid" 0
  check "'$arg': the warning is gone after OK" wait_for_window_gone "$box" 5
  check "'$arg': no tray icon is left behind" wait_for_tray_icons 0 5
done

e2e_finish
