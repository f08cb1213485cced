#!/usr/bin/env bash
# The tray icon of the resident program: late docking, clicks, the menu and its exit entry, the
# schedule and the hot key.
# Usage: bash tray_test.sh PATH-OF-TOCKBELL
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname -- "$0")/lib.sh"
e2e_setup "$@"

SETTINGS_TITLE="Параметры токбелла"

program_icon() {
  local id
  for id in $(tray_icon_windows); do
    [[ $(window_pid "$id") == "$TOCKBELL_PID" ]] && { printf '%s\n' "$id"; return 0; }
  done
  return 1
}

click_icon() {
  local icon
  icon=$(program_icon) || return 1
  xdotool mousemove --window "$icon" 8 8 click "$1"
}

no_program_icon() { ! tray_icon_present "$TOCKBELL_PID"; }

create_default_store

# 1. Started while no tray runs: the icon docks as soon as a tray appears.
kill -TERM "$TRAYER_PID" 2>/dev/null || true
wait_for_exit "$TRAYER_PID" 10 || true
start_tockbell
sleep 1
check "the program stays up without a tray" proc_running "$TOCKBELL_PID"
start_tray "$E2E_ARTIFACTS/logs/trayer-late.log" || abort "trayer did not start again"
check "the icon docks once a tray appears" wait_for_tray_icon "$TOCKBELL_PID" 15

# 2. A left click opens the settings and takes the icon away; closing brings it back.
click_icon 1
if require_window "$SETTINGS_TITLE" 10; then
  check "no icon while the settings are open" no_program_icon
  sleep 0.5
  press_key "$WINDOW_ID" Escape
  check "closing the settings brings the icon back" wait_for_tray_icon "$TOCKBELL_PID" 10
fi

# 3. A right click shows the menu; its last entry ends the program without saving.
before=$(cat -- "$(store_path)")
click_icon 3
sleep 0.5
screenshot tray-menu >/dev/null
xdotool key Up Return
check "the exit entry ends the program" wait_for_exit "$TOCKBELL_PID" 10
assert_eq 0 "${EXIT_STATUS:-}" "the program ends with status 0"
check "no icon is left behind" wait_for_tray_icons 0 5
assert_eq "$before" "$(cat -- "$(store_path)")" "nothing is saved on exit"

# 4. The schedule: the notification comes by itself at the set second.
at=$(date -d '+6 seconds' +%H:%M:%S)
sed -i "s/^MessageTime=.*/MessageTime=$at/" "$(store_path)"
start_tockbell
check "resident with the new time" wait_for_tray_icon "$TOCKBELL_PID" 10
if require_window "$TOCKBELL_TITLE" 15; then
  pass "the notification appears at $at"
  # Closed within its own second it would come straight back, as it should; close it later.
  sleep 1.2
  press_key "$WINDOW_ID" BackSpace
  check "the icon returns after the notification" wait_for_tray_icon "$TOCKBELL_PID" 10
fi

# 5. The hot key opens the settings from wherever the focus is.
xdotool keydown ctrl shift F1
sleep 0.2
xdotool keyup F1 shift ctrl
if require_window "$SETTINGS_TITLE" 10; then
  pass "Ctrl+Shift+F1 opens the settings"
  sleep 0.5
  press_key "$WINDOW_ID" Escape
  check "the icon returns after the hot key's dialog" wait_for_tray_icon "$TOCKBELL_PID" 10
fi
stop_tockbell

e2e_finish
