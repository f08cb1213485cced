#!/usr/bin/env bash
# The notification shown with /MES: place, size, outline, frame and colours, on-top state, no
# taskbar entry, dragging by the text, and dismissal with Esc (saves the position) and Backspace
# (does not).
set -euo pipefail
source "$(dirname -- "$0")/lib.sh"
e2e_setup "$@"

# Colour of a screen pixel in a screenshot, as RRGGBB.
pixel() { convert "$1" -format "%[hex:u.p{$2,$3}]" info:; }

# Sets a key of the store's [General] section to a value.
set_general() { sed -i "s/^$1=.*/$1=$2/" "$(store_path)"; }

# The window under the pointer at a screen position.
window_at() {
  move_pointer "$1" "$2" || true
  xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p'
}

# Drags the message text from window offset (100, 100) by DX DY, in a few steps, each one on
# the server before the next; the window follows once the program has had the motions.
drag_text() {
  local id=$1 dx=$2 dy=$3 x y i
  read -r x y _ _ <<<"$(window_geometry "$id")"
  x=$((x + 100))
  y=$((y + 100))
  move_pointer "$x" "$y" || true
  xdotool mousedown 1
  for i in 1 2 3 4; do
    move_pointer $((x + dx * i / 4)) $((y + dy * i / 4)) || true
  done
  xdotool mouseup 1
}

# assert_place ID "X Y W H" MSG: the window gets there (a drag ends in the program's own time).
assert_place() {
  wait_for_geometry "$1" "$2" 5 || true
  assert_eq "$2" "$(window_geometry "$1")" "$3"
}

# no_taskbar_entry ID MSG: the window manager is asked to leave the window off the taskbar and
# the pager.
no_taskbar_entry() {
  local state
  wait_for_property "$1" _NET_WM_STATE _NET_WM_STATE_SKIP_PAGER 5 || true
  state=$(xprop -id "$1" _NET_WM_STATE)
  if [[ $state == *_NET_WM_STATE_SKIP_TASKBAR* && $state == *_NET_WM_STATE_SKIP_PAGER* ]]; then
    pass "$2"
  else
    fail "$2: $state"
  fi
}

# Shows the notification with a fresh program; sets MES to its window.
show_message() {
  start_tockbell /MES
  require_window "$TOCKBELL_TITLE"
  MES=$WINDOW_ID
  check "the notification is drawn" wait_for_window_drawn "$MES" 4 15
}

create_default_store
# The BGR store values of yellow, cyan and magenta.
set_general FormColor 65535
set_general MessageColor 16776960
set_general FrameColor 16711935
desktop=$(screenshot desktop)

show_message
program=$TOCKBELL_PID
assert_eq "959 17 304 232" "$(window_geometry "$MES")" "default place (255 twips from top and right) and size"
shape=$(xwininfo -shape -id "$MES")
assert_match "$shape" "Window shape extents: +304x232\+0\+0" "the window has a shape"
wait_for_property "$MES" _NET_WM_STATE _NET_WM_STATE_ABOVE 5 || true
assert_match "$(xprop -id "$MES" _NET_WM_STATE)" "_NET_WM_STATE_ABOVE" "kept on top (AlwaysOnTop 1)"
check "the notification is the active window" wait_for_active_window "$MES" 10
check "no tray icon while the notification is up" wait_for_tray_icons 0 5
no_taskbar_entry "$MES" "a notification has no taskbar or pager entry"
assert_eq "0, 0, 0, 0" "$(xprop -id "$MES" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p')" "the window manager draws no frame around it"
shot=$(screenshot shown)

for corner in "959 248" "1262 248"; do
  read -r x y <<<"$corner"
  assert_eq "$(pixel "$desktop" "$x" "$y")" "$(pixel "$shot" "$x" "$y")" "desktop shows in the cut corner at $x,$y"
done
for point in "1111 17" "959 133" "1262 133" "1111 248" "978 17" "966 24"; do
  read -r x y <<<"$point"
  assert_eq FF00FF "$(pixel "$shot" "$x" "$y")" "frame colour on the outline at $x,$y"
done
assert_eq FFFF00 "$(pixel "$shot" 1111 18)" "window colour just inside the frame"
assert_eq FFFF00 "$(pixel "$shot" 967 117)" "window colour left of the panel"
assert_eq 00FFFF "$(pixel "$shot" 979 117)" "panel colour inside the panel"
assert_eq 00FFFF "$(pixel "$shot" 1240 200)" "panel colour near the panel's far corner"

inside=$(window_at 1100 150)
corner=$(window_at 960 247)
check "a click on a cut corner does not reach the notification" test "$inside" != "$corner"

drag_text "$MES" -200 150
assert_place "$MES" "759 167 304 232" "dragging the text moves the window with the pointer"
press_key "$MES" Escape
check "Esc closes the notification" wait_for_window_gone "$MES" 5
check "the tray icon is back after Esc" wait_for_tray_icon "$program" 10
assert_store_value General FormLeft 11385
assert_store_value General FormTop 2505
check "the program stays resident" proc_running "$program"
# Shown again by the same program (a second start hands /MES over): still no taskbar entry.
"$TOCKBELL_BIN" /MES </dev/null >/dev/null 2>&1 || true
require_window "$TOCKBELL_TITLE"
MES=$WINDOW_ID
check "shown again, it is the active window" wait_for_active_window "$MES" 10
no_taskbar_entry "$MES" "shown again, it has no taskbar or pager entry"
press_key "$MES" BackSpace
check "Backspace closes it again" wait_for_window_gone "$MES" 5
check "the tray icon is back once more" wait_for_tray_icon "$program" 10
stop_tockbell "$program"

set_general UseTransEffect 1
show_message
program=$TOCKBELL_PID
assert_eq "759 167 304 232" "$(window_geometry "$MES")" "the next notification is where it was left"
wait_for_property "$MES" _NET_WM_WINDOW_OPACITY "= 3233857728$" 5 || true
assert_match "$(xprop -id "$MES" _NET_WM_WINDOW_OPACITY)" "= 3233857728$" "opacity 192 of 255"
screenshot shown-again >/dev/null
drag_text "$MES" 100 50
assert_place "$MES" "859 217 304 232" "dragged again"
press_key "$MES" BackSpace
check "Backspace closes the notification" wait_for_window_gone "$MES" 5
check "the tray icon is back after Backspace" wait_for_tray_icon "$program" 10
assert_store_value General FormLeft 11385
assert_store_value General FormTop 2505
stop_tockbell "$program"

show_message
program=$TOCKBELL_PID
assert_eq "759 167 304 232" "$(window_geometry "$MES")" "after Backspace the stored place is used, not the dropped one"
drag_text "$MES" 30 20
wait_for_geometry "$MES" "789 187 304 232" 5 || fail "the last drag moved the notification"
read -r x y _ _ <<<"$(window_geometry "$MES")"
xdotool mousemove $((x + 150)) $((y + 120)) click 3
check "a right click closes the notification" wait_for_window_gone "$MES" 5
check "the tray icon is back after the right click" wait_for_tray_icon "$program" 10
assert_store_value General FormLeft 11835
assert_store_value General FormTop 2805
stop_tockbell "$program"

show_message
program=$TOCKBELL_PID
read -r x y _ _ <<<"$(window_geometry "$MES")"
xdotool mousemove $((x + 150)) $((y + 120)) click 2
check "a middle click closes the notification" wait_for_window_gone "$MES" 5
settings=""
for _ in $(seq 1 50); do
  settings=$(xdotool search --onlyvisible --pid "$program" --name . 2>/dev/null | head -n 1 || true)
  [[ -n $settings ]] && break
  sleep 0.1
done
check "a middle click opens the settings dialog" test -n "$settings"
screenshot settings-after-middle-click >/dev/null
check "no tray icon while the settings dialog is open" wait_for_tray_icons 0 5
stop_tockbell "$program"

e2e_finish
