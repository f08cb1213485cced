#!/usr/bin/env bash
# The tray icon of the resident program: late docking, left and middle clicks, the menu and its
# exit entry, the schedule and the hot key, the menu closing when the schedule takes the tray
# away, and the notification that came then acting on the first key.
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

no_notification() { [[ -z $(find_windows "$TOCKBELL_TITLE") ]]; }

# A popup menu of the program on screen: a mapped override-redirect window of its own among the
# screen's top-level windows (its docked icon lives inside the tray instead).
menu_shown() {
  local id info
  for id in $(xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-fA-F]*\) .*/\1/p'); do
    [[ $(window_pid "$id") == "$TOCKBELL_PID" ]] || continue
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    if grep -q 'Map State: IsViewable' <<<"$info" && grep -q 'Override Redirect State: yes' <<<"$info"; then
      MENU_ID=$id
      return 0
    fi
  done
  return 1
}

# wait_for_menu open|closed TIMEOUT
wait_for_menu() {
  _deadline "${2:-5}"
  while :; do
    if menu_shown; then [[ $1 == open ]] && return 0; else [[ $1 == closed ]] && return 0; fi
    _expired && return 1
    sleep 0.05
  done
}

# wait_for_log TEXT: the last start's output has a line matching TEXT.
wait_for_log() {
  local log
  log=$(printf '%s/logs/tockbell-%02d.log' "$E2E_ARTIFACTS" "$E2E_STARTS")
  _deadline 15
  until grep -qE -- "$1" "$log"; do
    _expired && return 1
    sleep 0.05
  done
}

# wait_past SECONDS-SINCE-EPOCH: until the clock has left that second.
wait_past() {
  until (($(date +%s) > $1)); do sleep 0.05; done
}

create_default_store

# 1. Started while no tray runs: the icon docks as soon as a tray appears.
kill -TERM "$TRAYER_PID" 2>/dev/null || true
wait_for_exit "$TRAYER_PID" 10 || true
start_tockbell
check "without a tray the program says how to reach it" wait_for_log 'no notification area'
check "the program stays up without a tray" proc_running "$TOCKBELL_PID"
start_tray "$E2E_ARTIFACTS/logs/trayer-late.log" || abort "trayer did not start again"
check "the icon docks once a tray appears" wait_for_tray_icon "$TOCKBELL_PID" 15

# 2. A click counts when the button comes up over the icon: a press alone, or a press released
# away from it, opens nothing.
icon=$(program_icon) || abort "no icon to press"
xdotool mousemove --window "$icon" 8 8 mousedown 1
if wait_for_window "$SETTINGS_TITLE" 1 >/dev/null; then fail "a press alone opens the settings"; else pass "a press alone opens nothing"; fi
xdotool mousemove 400 400 mouseup 1
if wait_for_window "$SETTINGS_TITLE" 1 >/dev/null; then fail "a press released away from the icon opens the settings"; else pass "a press released away from the icon opens nothing"; fi

# A left click opens the settings and takes the icon away; closing brings it back.
click_icon 1
if require_window "$SETTINGS_TITLE" 10; then
  check "no icon while the settings are open" no_program_icon
  wait_for_window_drawn "$WINDOW_ID" || true
  press_key "$WINDOW_ID" Escape
  check "closing the settings brings the icon back" wait_for_tray_icon "$TOCKBELL_PID" 10
fi

# A middle click opens the settings as well.
click_icon 2
if require_window "$SETTINGS_TITLE" 10; then
  pass "a middle click opens the settings"
  check "no icon while the settings opened by a middle click are up" no_program_icon
  wait_for_window_drawn "$WINDOW_ID" || true
  press_key "$WINDOW_ID" Escape
  check "closing them brings the icon back" wait_for_tray_icon "$TOCKBELL_PID" 10
fi

# 3. A right click shows the menu; its last entry ends the program without saving.
before=$(cat -- "$(store_path)")
click_icon 3
check "a right click opens the menu" wait_for_menu open 5
# Drawn means shown and holding the keyboard, which Qt takes as it maps the menu.
wait_for_window_drawn "${MENU_ID:-0}" 2 10 || true
screenshot tray-menu >/dev/null
xdotool key Up Return
check "the exit entry ends the program" wait_for_exit "$TOCKBELL_PID" 10
assert_eq 0 "${EXIT_STATUS:-}" "the program ends with status 0"
check "no icon is left behind" wait_for_tray_icons 0 5
assert_eq "$before" "$(cat -- "$(store_path)")" "nothing is saved on exit"

# 4. The schedule: the notification comes by itself at the set second.
at_s=$(($(date +%s) + 6))
at=$(date -d "@$at_s" +%H:%M:%S)
sed -i "s/^MessageTime=.*/MessageTime=$at/" "$(store_path)"
start_tockbell
check "resident with the new time" wait_for_tray_icon "$TOCKBELL_PID" 10
if require_window "$TOCKBELL_TITLE" 15; then
  pass "the notification appears at $at"
  # Closed within its own second it would come straight back, as it should; close it later.
  wait_past "$at_s"
  press_key "$WINDOW_ID" BackSpace
  check "the icon returns after the notification" wait_for_tray_icon "$TOCKBELL_PID" 10
fi

# 5. The hot key opens the settings from wherever the focus is. The keys are held a moment as a
# hand holds them; the program follows the key events, so how long is no race.
xdotool keydown ctrl shift F1
sleep 0.2
xdotool keyup F1 shift ctrl
if require_window "$SETTINGS_TITLE" 10; then
  pass "Ctrl+Shift+F1 opens the settings"
  wait_for_window_drawn "$WINDOW_ID" || true
  press_key "$WINDOW_ID" Escape
  check "the icon returns after the hot key's dialog" wait_for_tray_icon "$TOCKBELL_PID" 10
fi
stop_tockbell

# 6. The scheduled second comes while the menu is open: the notification appears, the menu goes
# with the icon, and no entry can act any more.
at=$(date -d '+8 seconds' +%H:%M:%S)
sed -i "s/^MessageTime=.*/MessageTime=$at/" "$(store_path)"
start_tockbell
check "resident with the time in a few seconds" wait_for_tray_icon "$TOCKBELL_PID" 10
click_icon 3
check "the menu is open before the time" wait_for_menu open 5
read -r -a menu_geo <<<"$(window_geometry "${MENU_ID:-0}" || echo 0 0 0 0)"
if require_window "$TOCKBELL_TITLE" 15; then
  pass "the notification appears at $at with the menu open"
  check "the menu closes with the tray" wait_for_menu closed 5
  screenshot notification-after-menu >/dev/null
  # Where the first entry was, a left click would choose it from a menu left open.
  xdotool mousemove --sync $((menu_geo[0] + 30)) $((menu_geo[1] + 10)) click 1
  if wait_for_window "$SETTINGS_TITLE" 1 >/dev/null; then
    fail "a menu entry still acted after the tray went"
  else
    pass "no menu entry acts after the tray went"
  fi
fi
stop_tockbell

# 7. The notification that came while the menu was open acts on the first key: one Esc, typed
# where the keyboard is, at once (within its own second), closes it and saves, and it does not
# come back when the tray returns within that second.
at_s=$(($(date +%s) + 6))
at=$(date -d "@$at_s" +%H:%M:%S)
sed -i "s/^MessageTime=.*/MessageTime=$at/" "$(store_path)"
start_tockbell
check "resident for the first key" wait_for_tray_icon "$TOCKBELL_PID" 10
click_icon 3
check "the menu is open before the time" wait_for_menu open 5
if require_window "$TOCKBELL_TITLE" 15; then
  mes=$WINDOW_ID
  check "the menu closes when the notification comes" wait_for_menu closed 5
  check "the notification has the keyboard" wait_for_active_window "$mes" 5
  store_file=$(stat -c %i -- "$(store_path)")
  xdotool key Escape
  check "the first Esc closes the notification" wait_for_window_gone "$mes" 5
  check "the icon returns after the first Esc" wait_for_tray_icon "$TOCKBELL_PID" 10
  # The store is written anew (a new file takes the old one's place) on every save.
  check "the first Esc saves the settings" test "$(stat -c %i -- "$(store_path)")" != "$store_file"
  wait_past "$at_s"
  check "the notification stays closed past its second" no_notification
fi
stop_tockbell

e2e_finish
