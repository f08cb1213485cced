#!/usr/bin/env bash
# The default colours under a dark desktop theme (Qt's GTK theme with Adwaita:dark): the first
# start stores colours of that theme, and the notification's caption and message text read on
# their backgrounds (at least 4.5 : 1, measured on the screen).
set -euo pipefail
source "$(dirname -- "$0")/lib.sh"
e2e_setup "$@"

export QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark

# The contrast of the text in a region of a screenshot with its background: the background is
# the region's commonest colour, the text the colour farthest from it in luminance (the middle of
# a stroke). Prints "ratio background text".
region_contrast() {
  convert "$1" -crop "$2" +repage -format %c histogram:info:- |
    sed -n 's/^ *\([0-9]*\): (\([0-9.]*\),\([0-9.]*\),\([0-9.]*\).*/\1 \2 \3 \4/p' |
    awk '
      function lin(c) { c /= 255; return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ^ 2.4 }
      function lum(r, g, b) { return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b) }
      function hex(r, g, b) { return sprintf("#%02X%02X%02X", r, g, b) }
      { n++; count[n] = $1; l[n] = lum($2, $3, $4); name[n] = hex($2, $3, $4)
        if ($1 > count[bg]) bg = n }
      END {
        for (i = 1; i <= n; i++) {
          hi = l[i] > l[bg] ? l[i] : l[bg]; lo = l[i] > l[bg] ? l[bg] : l[i]
          r = (hi + 0.05) / (lo + 0.05)
          if (r > best) { best = r; text = i }
        }
        printf "%.2f %s %s\n", best, name[bg], name[text]
      }'
}

create_default_store
# The theme's own colours: its text field (#242424) behind the message, its button (#323232)
# behind the caption, not Qt's light yellow tooltip that the theme leaves as it is.
assert_store_value General MessageColor 2368548
assert_store_value General FormColor 3289650

start_tockbell /MES
require_window "$TOCKBELL_TITLE"
message=$WINDOW_ID
wait_for_window_drawn "$message" || true
read -r x y _ _ <<<"$(window_geometry "$message")"
shot=$(screenshot notification "$message")
cp -- "$shot" "$E2E_ARTIFACTS/notification-window.png"
shot=$(screenshot screen)

# The caption line and the message label, in pixels inside the window.
read -r ratio back text <<<"$(region_contrast "$shot" "249x17+$((x + 40))+$((y + 16))")"
check "the caption reads on the window colour ($text on $back: $ratio : 1)" \
  awk -v r="$ratio" 'BEGIN { exit !(r >= 4.5) }'
read -r ratio back text <<<"$(region_contrast "$shot" "257x153+$((x + 24))+$((y + 56))")"
check "the message reads on the message colour ($text on $back: $ratio : 1)" \
  awk -v r="$ratio" 'BEGIN { exit !(r >= 4.5) }'

press_key "$message" Escape
xdotool keyup Escape 2>/dev/null || true
wait_for_window_gone "$message" 5 || fail "the notification did not close"
# A stored colour stays as stored, whatever the theme.
assert_store_value General FormColor 3289650
e2e_finish
