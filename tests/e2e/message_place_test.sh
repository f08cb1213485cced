#!/usr/bin/env bash
# Where the notification is shown under a window manager: where the user dropped it, also partly
# past an edge, as long as enough of its text (what it is dragged by) is on the screen;
# otherwise, also after a change of the display scale, wholly on the screen. The stored values
# change only by the user's drag.
set -euo pipefail
XSESSION_SCREEN=1280x1024x24
source "$(dirname -- "$0")/lib.sh"
e2e_setup "$@"

set_general() { sed -i "s/^$1=.*/$1=$2/" "$(store_path)"; }

# Shows the notification with the stored position LEFT TOP, checks where it is shown, then
# dismisses it with Esc, which saves the settings.
shown_at() {
  local left=$1 top=$2 want=$3 what=$4
  set_general FormLeft "$left"
  set_general FormTop "$top"
  start_tockbell /MES
  require_window "$TOCKBELL_TITLE"
  local id=$WINDOW_ID program=$TOCKBELL_PID
  wait_for_window_drawn "$id" || true
  assert_eq "$want" "$(window_geometry "$id")" "$what"
  screenshot "shown-$left-$top" >/dev/null
  press_key "$id" Escape
  check "Esc closes it" wait_for_window_gone "$id" 5
  check "the tray icon is back" wait_for_tray_icon "$program" 10
  assert_store_value General FormLeft "$left"
  assert_store_value General FormTop "$top"
  stop_tockbell "$program"
}

create_default_store

# The default place (959, 17 on a 1280 px wide screen) dragged 50 px right by its text, 33 px
# past the right edge: Esc stores where it was dropped, and the next showing is there.
start_tockbell /MES
require_window "$TOCKBELL_TITLE"
id=$WINDOW_ID
program=$TOCKBELL_PID
wait_for_window_drawn "$id" || true
assert_eq "959 17 304 232" "$(window_geometry "$id")" "the default place"
move_pointer 1059 117 || true
xdotool mousedown 1
for x in 1069 1079 1089 1099 1109; do move_pointer "$x" 117 || true; done
xdotool mouseup 1
check "the drag moves it 50 px right" wait_for_geometry "$id" "1009 17 304 232" 5
press_key "$id" Escape
check "Esc closes the dragged notification" wait_for_window_gone "$id" 5
assert_store_value General FormLeft 15135
assert_store_value General FormTop 255
check "the tray icon is back after the drag" wait_for_tray_icon "$program" 10
stop_tockbell "$program"
shown_at 15135 255 "1009 17 304 232" "dropped 33 px past the right edge: shown where it was dropped"

# The screen is 1280 x 1024; the text is 24..281 x 56..209 of the 304 x 232 window.
shown_at 3000 13365 "200 891 304 232" "half of the text on the screen: as stored"
shown_at 39990 39990 "976 792 304 232" "beyond every screen: wholly on it, in the nearest corner"
shown_at 7000.25 -5000 "467 0 304 232" "above the screen: wholly on it at the top edge"

# Stored at scale 1 near the right edge, shown at scale 2, where the screen is 640 x 512
# logical pixels: wholly on it, the stored value unchanged.
export QT_SCALE_FACTOR=2
shown_at 14385 255 "672 34 608 464" "after the scale doubled: wholly on the screen"
unset QT_SCALE_FACTOR

e2e_finish
