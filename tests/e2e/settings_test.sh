#!/usr/bin/env bash
# Helpers below are called through check, which shellcheck cannot follow.
# shellcheck disable=SC2317,SC2119
# The settings dialog driven through the real binary: opening with /SET, its size, editing the
# caption through the input dialog, OK, Esc, the always-on-top box (also toggled with fast keys)
# and the About box.
# Usage: bash settings_test.sh PATH-OF-TOCKBELL
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname -- "$0")/lib.sh"
e2e_setup "$@"

SETTINGS_TITLE="Параметры токбелла"

# Pixel positions inside the dialog's client area (twips / 15).
FIRST_EDITOR=(388 48)  # "..." of the caption row
SECOND_EDITOR=(388 72) # "..." of the message row
ON_TOP_BOX=(39 336)    # indicator of "Установить все окна поверх остальных"
ABOUT_LINK=(60 384)    # "Просмотреть сведения об этой программе..."

click_in() {
  local id=$1 x=$2 y=$3 geo
  read -r -a geo <<<"$(window_geometry "$id")"
  xdotool mousemove --sync $((geo[0] + x)) $((geo[1] + y)) click 1
}

type_into() {
  xdotool windowactivate --sync "$1" 2>/dev/null || true
  xdotool type --delay 30 "$2"
}

has_above() {
  xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_ABOVE
}

not_above() { ! has_above "$1"; }

# The window's top-left corner is at X Y.
placed_at() {
  local geo
  read -r -a geo <<<"$(window_geometry "$1")"
  [[ "${geo[0]:-} ${geo[1]:-}" == "$2 $3" ]]
}

wait_gone() {
  wait_for_window_gone "$1" 10
}

# The window manager is asked for a title and a close box only: no minimise or maximise.
no_min_max_asked() {
  local hints functions
  hints=$(xprop -id "$1" _MOTIF_WM_HINTS 2>/dev/null) || return 1
  functions=$(sed -n 's/.*= *[^,]*, *\([^,]*\),.*/\1/p' <<<"$hints")
  [[ -n $functions ]] && (((functions & 0x18) == 0))
}

# A window as the user sees it, frame included: x y width height.
frame_geometry() {
  local geo ext
  read -r -a geo <<<"$(window_geometry "$1")"
  read -r -a ext <<<"$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ,)"
  ((${#geo[@]} == 4 && ${#ext[@]} == 4)) || return 1
  echo $((geo[0] - ext[0])) $((geo[1] - ext[2])) $((geo[2] + ext[0] + ext[1])) $((geo[3] + ext[2] + ext[3]))
}

# The dialog with its frame sits in the middle of the work area (to the pixel, halves rounded
# down).
frame_centred() {
  local frame area
  read -r -a frame <<<"$(frame_geometry "$1")"
  read -r -a area <<<"$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= *//p' | tr -d ,)"
  ((${#frame[@]} == 4 && ${#area[@]} >= 4)) || return 1
  ((frame[0] == area[0] + (area[2] - frame[2]) / 2)) &&
    ((frame[1] == area[1] + (area[3] - frame[3]) / 2))
}

# Window $1 with its frame is centred over window $2 with its frame (within a pixel).
frame_centred_over() {
  local a b dx dy
  read -r -a a <<<"$(frame_geometry "$1")"
  read -r -a b <<<"$(frame_geometry "$2")"
  ((${#a[@]} == 4 && ${#b[@]} == 4)) || return 1
  dx=$((2 * a[0] + a[2] - 2 * b[0] - b[2]))
  dy=$((2 * a[1] + a[3] - 2 * b[1] - b[3]))
  ((dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2))
}

wait_until() {
  _deadline 5
  until "$@"; do
    _expired && return 1
    sleep 0.05
  done
}

click_tray_icon() {
  local icon geo
  icon=$(tray_icon_windows | head -n 1)
  [[ -n $icon ]] || return 1
  read -r -a geo <<<"$(window_geometry "$icon")"
  xdotool mousemove --sync $((geo[0] + geo[2] / 2)) $((geo[1] + geo[3] / 2)) click 1
}

# First start: the defaults are written, a warning says so, Return ends the program.
start_tockbell
require_window "$TOCKBELL_TITLE"
screenshot first-start-warning "$WINDOW_ID" >/dev/null
press_key "$WINDOW_ID" Return
require_exit "$TOCKBELL_PID" 0
assert_eq 26 "$(store_key_count)" "the first start stored all settings"

# /SET opens the dialog with its drawn client size and no tray icon.
start_tockbell /SET
require_window "$SETTINGS_TITLE"
dialog=$WINDOW_ID
read -r -a geo <<<"$(window_geometry "$dialog")"
assert_eq "440 456" "${geo[2]} ${geo[3]}" "client area of the settings dialog"
check "the dialog with its frame is centred on the work area" wait_until frame_centred "$dialog"
wait_for_window_drawn "$dialog" || true
screenshot settings "$dialog" >/dev/null
if tray_icon_present "$TOCKBELL_PID"; then fail "no tray icon while the dialog is open"; else pass "no tray icon while the dialog is open"; fi
check "the stored always-on-top setting holds the dialog above" wait_until has_above "$dialog"
check "the dialog asks for no minimise or maximise box" no_min_max_asked "$dialog"

# Caption through the input dialog, then Enter in the dialog saves it.
click_in "$dialog" "${FIRST_EDITOR[@]}"
require_window "Текст заголовка"
input=$WINDOW_ID
check "the input dialog is centred over the settings dialog" wait_until frame_centred_over "$input" "$dialog"
wait_for_window_drawn "$input" || true
screenshot input "$input" >/dev/null
type_into "$input" "Lunch at 13"
press_key "$input" Return
check "the input dialog closes on Enter" wait_gone "$input"
assert_store_value General CaptionString "Текст в заголовке"
xdotool windowactivate --sync "$dialog" 2>/dev/null || true
press_key "$dialog" Return
check "Enter closes the dialog" wait_gone "$dialog"
assert_store_value General CaptionString "Lunch at 13"
check "the tray icon returns after OK" wait_for_tray_icon "$TOCKBELL_PID"
stop_tockbell

# An edit closed with Esc is not stored; the on-top box acts at once; the About box opens.
start_tockbell /SET
require_window "$SETTINGS_TITLE"
dialog=$WINDOW_ID
click_in "$dialog" "${SECOND_EDITOR[@]}"
require_window "Текст сообщения"
input=$WINDOW_ID
type_into "$input" "unsaved"
press_key "$input" Return
check "the message input closes" wait_gone "$input"

click_in "$dialog" "${ON_TOP_BOX[@]}"
check "unticking always-on-top takes effect at once" wait_until not_above "$dialog"
click_in "$dialog" "${ON_TOP_BOX[@]}"
check "ticking it again puts the dialog back on top" wait_until has_above "$dialog"

# Fast keys: Alt+В, Alt+С and Alt+У 0.15 s apart toggle two effects and the on-top box; the
# window's state follows the box every round.
activate_window "$dialog" 5 || true
for round in 1 2 3 4; do
  for key in alt+Cyrillic_ve alt+Cyrillic_es alt+Cyrillic_u; do
    sleep 0.15
    xdotool key --clearmodifiers "$key"
  done
  if ((round % 2)); then
    check "round $round of fast keys takes the dialog off the top" wait_until not_above "$dialog"
  else
    check "round $round of fast keys puts the dialog on top" wait_until has_above "$dialog"
  fi
done

click_in "$dialog" "${ABOUT_LINK[@]}"
require_window "О программе"
about=$WINDOW_ID
check "the About box is centred over the settings dialog" wait_until frame_centred_over "$about" "$dialog"
wait_for_window_drawn "$about" || true
screenshot about "$about" >/dev/null
check "the About box stays on top with the dialog" wait_until has_above "$about"
press_key "$about" Escape
check "Esc closes the About box" wait_gone "$about"
check "the dialog is still open after the About box" window_is_managed "$dialog"

xdotool windowactivate --sync "$dialog" 2>/dev/null || true
# --sync returns once the window stands at its new place.
xdotool windowmove --sync "$dialog" 50 60 2>/dev/null || true
read -r -a moved <<<"$(window_geometry "$dialog")"
press_key "$dialog" Escape
check "Esc closes the dialog" wait_gone "$dialog"
assert_store_value General MessageString "Текст в сообщении"
check "the tray icon returns after Esc" wait_for_tray_icon "$TOCKBELL_PID"

# Opened again from the tray icon, it stands where the user left it.
click_tray_icon || fail "no tray icon to click"
require_window "$SETTINGS_TITLE"
dialog=$WINDOW_ID
wait_until placed_at "$dialog" "${moved[0]}" "${moved[1]}" || true
read -r -a geo <<<"$(window_geometry "$dialog")"
assert_eq "${moved[0]} ${moved[1]}" "${geo[0]} ${geo[1]}" "the dialog keeps the place it was moved to"
press_key "$dialog" Escape
check "Esc closes it again" wait_gone "$dialog"
stop_tockbell

e2e_finish
