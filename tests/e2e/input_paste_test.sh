#!/usr/bin/env bash
# A text with line breaks pasted into the input dialog's one-line field, from the clipboard
# (Ctrl+V) and from the X11 selection (middle button), reaches the field and the store on one
# line, each break a space.
# Usage: bash input_paste_test.sh PATH-OF-TOCKBELL
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname -- "$0")/lib.sh"
e2e_setup "$@"

SETTINGS_TITLE="Параметры токбелла"

# Serves TEXT as the X selection SELECTION (clipboard or primary) until the test ends.
offer_selection() {
  local selection=$1 text=$2
  printf '%s' "$text" | xclip -selection "$selection" -quiet >/dev/null 2>&1 &
  track_pid $!
  _deadline 10
  until [[ $(xclip -selection "$selection" -o 2>/dev/null) == "$text" ]]; do
    _expired && return 1
    sleep 0.05
  done
}

create_default_store
start_tockbell /SET
require_window "$SETTINGS_TITLE"
dialog=$WINDOW_ID

# The caption's "..." (from "ОК": Cancel, Show, then the editor), Ctrl+V over the selected text.
offer_selection clipboard $'первая строка\nвторая строка\r\nтретья' ||
  fail "the clipboard could not be offered"
press_key "$dialog" Tab Tab Tab space
require_window "Текст заголовка"
input=$WINDOW_ID
wait_for_window_drawn "$input" || true
press_key "$input" ctrl+v
screenshot caption-pasted "$input" >/dev/null
press_key "$input" Return
wait_for_window_gone "$input" 10 || fail "the caption's input dialog did not close"

# The message's "...": the field emptied, then the selection pasted with the middle button.
press_key "$dialog" Tab space
require_window "Текст сообщения"
input=$WINDOW_ID
wait_for_window_drawn "$input" || true
press_key "$input" BackSpace
offer_selection primary $'a\rb\n\nc' || fail "the selection could not be offered"
# The field is at 240, 600 twips, 4455 x 255: 16, 40, 297 x 17 pixels.
click_window "$input" 100 48 2
screenshot message-pasted "$input" >/dev/null
press_key "$input" Return
wait_for_window_gone "$input" 10 || fail "the message's input dialog did not close"

press_key "$dialog" Return
wait_for_window_gone "$dialog" 10 || fail "the settings dialog did not close on Enter"
assert_store_value General CaptionString "первая строка вторая строка третья"
assert_store_value General MessageString "a b  c"
stop_tockbell

e2e_finish
