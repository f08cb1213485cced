#!/usr/bin/env bash
# A larger font dpi (Xft.dpi) with Qt's own scaling off: the windows grow with their texts at
# 1440 twips per inch, so the settings dialog, the input dialog, the About box and the
# notification keep their drawn proportions and no text is cut. With Qt's scaling on (the
# default) Qt scales the whole window, and the program's own layout stays that of 96 dpi.
# Screenshots of every window at every dpi are left in the artifacts to look at.
# Usage: bash dpi_test.sh PATH-OF-TOCKBELL
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname -- "$0")/lib.sh"
# Room for the settings dialog at 192 dpi (912 pixels high).
export XSESSION_SCREEN=1920x1200x24
e2e_setup "$@"

SETTINGS_TITLE="Параметры токбелла"

set_font_dpi() {
  printf 'Xft.dpi: %s\n' "$1" | xrdb -nocpp -merge -
}

# Client size of a window: "W H".
client_size() {
  local geo
  read -r -a geo <<<"$(window_geometry "$1")"
  echo "${geo[2]:-} ${geo[3]:-}"
}

# Twips to pixels at DPI, halves to even (as the program rounds).
px() {
  awk -v t="$1" -v d="$2" 'BEGIN {
    v = t * d / 1440; f = int(v); r = v - f
    if (r > 0.5 || (r == 0.5 && f % 2 == 1)) f++
    print f
  }'
}

# Opens the three dialogs from the keyboard, checks their client sizes for DPI and takes their
# pictures under the name TAG.
look_at_dialogs() {
  local dpi=$1 tag=$2 dialog input about size
  require_window "$SETTINGS_TITLE"
  dialog=$WINDOW_ID
  wait_for_window_drawn "$dialog" || true
  assert_eq "$(px 6600 "$dpi") $(px 6840 "$dpi")" "$(client_size "$dialog")" \
    "$tag: client area of the settings dialog"
  screenshot "$tag-settings" "$dialog" >/dev/null

  # From "ОК": Cancel, Show, then the caption's "..." opens the input dialog.
  press_key "$dialog" Tab Tab Tab space
  require_window "Текст заголовка"
  input=$WINDOW_ID
  wait_for_window_drawn "$input" || true
  assert_eq "$(px 4920 "$dpi") $(px 1680 "$dpi")" "$(client_size "$input")" \
    "$tag: client area of the input dialog"
  screenshot "$tag-input" "$input" >/dev/null
  press_key "$input" Escape
  xdotool keyup Escape 2>/dev/null || true
  wait_for_window_gone "$input" 10 || fail "$tag: the input dialog did not close"

  # The About link is the last stop of the focus order, just before "ОК".
  press_key "$dialog" shift+Tab shift+Tab shift+Tab shift+Tab Return
  require_window "О программе"
  about=$WINDOW_ID
  wait_for_window_drawn "$about" || true
  read -r -a size <<<"$(client_size "$about")"
  if ((size[0] >= $(px 4920 "$dpi"))) && ((size[1] == $(px 2040 "$dpi"))); then
    pass "$tag: client area of the About box"
  else
    fail "$tag: client area of the About box is ${size[*]}"
  fi
  screenshot "$tag-about" "$about" >/dev/null
  press_key "$about" Escape
  xdotool keyup Escape 2>/dev/null || true
  wait_for_window_gone "$about" 10 || fail "$tag: the About box did not close"

  press_key "$dialog" Escape
  xdotool keyup Escape 2>/dev/null || true
  wait_for_window_gone "$dialog" 10 || fail "$tag: the settings dialog did not close"
}

# The notification: 4560 x 3480 twips, at the stored place of one inch from the screen's
# top-left corner.
look_at_notification() {
  local dpi=$1 tag=$2
  require_window "$TOCKBELL_TITLE"
  wait_for_window_drawn "$WINDOW_ID" || true
  assert_eq "$dpi $dpi $(px 4560 "$dpi") $(px 3480 "$dpi")" "$(window_geometry "$WINDOW_ID")" \
    "$tag: place and size of the notification"
  screenshot "$tag-notification" "$WINDOW_ID" >/dev/null
  press_key "$WINDOW_ID" BackSpace
  wait_for_window_gone "$WINDOW_ID" 10 || fail "$tag: the notification did not close"
}

create_default_store
sed -i -e 's/^FormLeft=.*/FormLeft=1440/' -e 's/^FormTop=.*/FormTop=1440/' "$(store_path)"

for dpi in 120 144 192; do
  set_font_dpi "$dpi"
  QT_ENABLE_HIGHDPI_SCALING=0 start_tockbell /SET
  look_at_dialogs "$dpi" "dpi$dpi"
  stop_tockbell
  QT_ENABLE_HIGHDPI_SCALING=0 start_tockbell /MES
  look_at_notification "$dpi" "dpi$dpi"
  stop_tockbell
done

# Qt's scaling on: Qt draws the 96-dpi layout 1.25 times as large, as it did before; on the
# screen it comes out as above.
set_font_dpi 120
start_tockbell /SET
look_at_dialogs 120 "scaled120"
stop_tockbell
start_tockbell /MES
look_at_notification 120 "scaled120"
stop_tockbell

e2e_finish
