#!/usr/bin/env bash
# Text in a script that the chosen face lacks: Arabic in the default message font, Arial italic
# (Liberation Sans Italic here, with no Arabic; no italic face here has Arabic), is drawn with
# the letters of an upright face that has them, not as boxes: the text looks exactly as it does
# in the upright font. Latin text in the same message stays italic.
set -euo pipefail
source "$(dirname -- "$0")/lib.sh"
e2e_setup "$@"

set_key() { sed -i "s/^$1=.*/$1=$2/" "$(store_path)"; }

# Shows the notification; saves the message text's box (the label at 24, 56, 257 x 153 in the
# window) as NAME.png and prints its path.
message_box() {
  start_tockbell /MES
  require_window "$TOCKBELL_TITLE"
  local id=$WINDOW_ID program=$TOCKBELL_PID x y shot
  wait_for_window_drawn "$id" || true
  read -r x y _ _ <<<"$(window_geometry "$id")"
  shot=$(screenshot "$1-screen")
  convert "$shot" -crop "257x153+$((x + 24))+$((y + 56))" +repage "$E2E_ARTIFACTS/$1.png"
  press_key "$id" BackSpace
  wait_for_window_gone "$id" 5 || fail "$1: the notification did not close"
  stop_tockbell "$program"
  printf '%s\n' "$E2E_ARTIFACTS/$1.png"
}

# Pixels that differ between two pictures of the same size.
differing_pixels() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

create_default_store
assert_store_value Font FontItalic True
set_key MessageString "مرحبا بالعالم"
italic=$(message_box arabic-italic)
set_key FontItalic False
upright=$(message_box arabic-upright)
assert_eq 0 "$(differing_pixels "$italic" "$upright")" "Arabic in the italic font is drawn as in the upright one"

set_key MessageString "Hello"
latin_upright=$(message_box latin-upright)
set_key FontItalic True
latin_italic=$(message_box latin-italic)
check "Latin text stays italic" test "$(differing_pixels "$latin_italic" "$latin_upright")" -gt 0
e2e_finish
