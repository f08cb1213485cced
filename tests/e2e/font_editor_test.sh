#!/usr/bin/env bash
# The font editor (the "..." of "Шрифт сообщения:") driven by the keyboard: accepted with Alt+О
# and no change, it leaves all eight font keys as stored, for the default Arial italic (drawn
# with Liberation Sans) and for DejaVu Serif bold italic at 10.5 points; a size typed with a
# fraction is stored as typed.
set -euo pipefail
source "$(dirname -- "$0")/lib.sh"
e2e_setup "$@"

SETTINGS_TITLE="Параметры токбелла"
FONT_KEYS=(FontColor FontName FontSize FontBold FontItalic FontUnderline FontStrikethru FontCharset)

font_keys() {
  local key
  for key in "${FONT_KEYS[@]}"; do printf '%s=%s\n' "$key" "$(store_value Font "$key")"; done
}

set_font() { sed -i "s/^$1=.*/$1=$2/" "$(store_path)"; }

# Opens the settings and, from "ОК" where the focus starts, tabs to the font editor and opens
# it; sets SETTINGS and FONTS to the two windows.
open_font_editor() {
  start_tockbell /SET
  require_window "$SETTINGS_TITLE"
  SETTINGS=$WINDOW_ID
  wait_for_window_drawn "$SETTINGS" || true
  press_key "$SETTINGS" Tab Tab Tab Tab Tab Tab Tab space
  require_window "Шрифт"
  FONTS=$WINDOW_ID
  wait_for_window_drawn "$FONTS" || true
}

# Alt+О in the font editor, then Enter (OK) in the settings dialog, which saves.
accept_both() {
  press_key "$FONTS" alt+Cyrillic_o
  wait_for_window_gone "$FONTS" 5 || fail "$1: Alt+О did not close the font editor"
  press_key "$SETTINGS" Return
  wait_for_window_gone "$SETTINGS" 5 || fail "$1: the settings dialog did not close"
  stop_tockbell
}

create_default_store
before=$(font_keys)
open_font_editor
screenshot arial-italic "$FONTS" >/dev/null
accept_both "Arial italic 10"
assert_eq "$before" "$(font_keys)" "Arial italic 10 accepted unchanged"

open_font_editor
press_key "$FONTS" alt+Cyrillic_er ctrl+a
type_text "$FONTS" "12.5"
accept_both "12.5 typed"
assert_store_value Font FontSize 12.5
assert_eq "$(sed 's/^FontSize=.*/FontSize=12.5/' <<<"$before")" "$(font_keys)" \
  "only the size changed"

set_font FontName "DejaVu Serif"
set_font FontSize 10.5
set_font FontBold True
before=$(font_keys)
open_font_editor
screenshot dejavu-serif-bold-italic "$FONTS" >/dev/null
accept_both "DejaVu Serif bold italic 10.5"
assert_eq "$before" "$(font_keys)" "DejaVu Serif bold italic 10.5 accepted unchanged"
e2e_finish
