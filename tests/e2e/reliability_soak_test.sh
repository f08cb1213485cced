#!/usr/bin/env bash
# Helpers below are called through until_true and check, which shellcheck cannot follow.
# shellcheck disable=SC2317,SC2119
# One resident instance, driven through its tray icon as a user would: the settings dialog
# opened with a left click and cancelled with Esc, the notification shown from the tray menu
# and dismissed with Esc (which saves its position). Its X resources (windows and pixmaps, from
# the X-Resource extension via xrestop) must not grow between cycle 50 and the last one.
# 200 cycles of each, not 1,000: one cycle pair takes about 0.4 s under Xvfb, so 1,000 would run
# for about seven minutes. Memory is printed, not judged; that is the benchmark's business.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname -- "$0")/lib.sh"
e2e_setup "$@"

CYCLES=${TOCKBELL_SOAK_CYCLES:-200}
BASELINE_CYCLE=$((CYCLES < 100 ? CYCLES / 2 : 50))
# Objects Qt makes once, on first need, after the baseline (a tooltip window, a cursor or glyph
# pixmap): a fixed allowance, not growth per cycle.
SLACK=2
SETTINGS_TITLE="Параметры токбелла"

command -v xrestop >/dev/null || abort "xrestop is not installed (Debian package xrestop)"

create_default_store
start_tockbell
program=$TOCKBELL_PID
wait_for_tray_icon "$program" 15 || abort "the resident instance docked no tray icon"

# "WINDOWS PIXMAPS" of all X clients of a process.
x_resources() {
  xrestop -b -m 1 2>/dev/null | awk -v pid="$1" '
    /^[0-9]+ - .*\( PID: *[0-9]+ *\):/ {
      match($0, /PID: *[0-9]+/)
      mine = (substr($0, RSTART + 4, RLENGTH - 4) + 0 == pid)
    }
    mine && $1 == "windows" { windows += $3 }
    mine && $1 == "pixmaps" { pixmaps += $3 }
    END { print windows + 0, pixmaps + 0 }'
}

rss_kib() { awk '$1 == "VmRSS:" { print $2 }' "/proc/$1/status"; }

# until_true SECONDS CMD...: runs CMD every 10 ms until it succeeds; fails after SECONDS.
until_true() {
  local limit=$1 t
  shift
  t=${EPOCHREALTIME//[!0-9]/}
  local end=$((t + limit * 1000000))
  until "$@"; do
    t=${EPOCHREALTIME//[!0-9]/}
    ((t < end)) || return 1
    sleep 0.01
  done
}

shown() { [[ -n $(xdotool search --all --onlyvisible --pid "$program" --name "^$1\$" 2>/dev/null) ]]; }
hidden() { ! shown "$1"; }
icon_back() { tray_icon_present "$program"; }
# The icon and the open tray menu are both visible windows of the program.
menu_open() { (($(xdotool search --all --onlyvisible --pid "$program" 2>/dev/null | wc -l) >= 2)); }

# The icon is made anew each time it comes back, possibly elsewhere in the tray.
click_icon() {
  local icon geo
  icon=$(tray_icon_windows | head -n 1)
  [[ -n $icon ]] || return 1
  read -r -a geo <<<"$(window_geometry "$icon")"
  xdotool mousemove $((geo[0] + geo[2] / 2)) $((geo[1] + geo[3] / 2)) click "$1"
}

RETRIES=0
# A click that lands while the icon is still being docked can be lost; it is tried again.
open_settings() {
  local _
  for _ in 1 2 3; do
    click_icon 1 || true
    until_true 3 shown "$SETTINGS_TITLE" && return 0
    RETRIES=$((RETRIES + 1))
  done
  return 1
}

show_message() {
  local _
  for _ in 1 2 3; do
    click_icon 3 || true
    if until_true 3 menu_open; then
      xdotool key Down Down Return
      until_true 3 shown "$TOCKBELL_TITLE" && return 0
    fi
    xdotool key Escape
    RETRIES=$((RETRIES + 1))
  done
  return 1
}

# Esc goes to the focused window, which the program has made the shown one; if the window
# manager has not given it the focus yet, the key is sent again once the window is active.
dismiss() {
  local id
  xdotool key Escape
  until_true 2 hidden "$1" && return 0
  RETRIES=$((RETRIES + 1))
  id=$(xdotool search --all --onlyvisible --pid "$program" --name "^$1\$" 2>/dev/null | head -n 1)
  [[ -n $id ]] && press_key "$id" Escape
  until_true 5 hidden "$1"
}

cycle() {
  open_settings || return 1
  dismiss "$SETTINGS_TITLE" || return 1
  until_true 5 icon_back || return 1
  show_message || return 1
  dismiss "$TOCKBELL_TITLE" || return 1
  until_true 5 icon_back
}

started=${EPOCHREALTIME//[!0-9]/}
for ((i = 1; i <= CYCLES; i++)); do
  if ! cycle; then
    screenshot "stuck-in-cycle-$i" >/dev/null
    describe_windows
    abort "cycle $i did not complete"
  fi
  if ((i == BASELINE_CYCLE)); then
    read -r base_windows base_pixmaps <<<"$(x_resources "$program")"
    base_rss=$(rss_kib "$program")
  fi
  if ((i % 50 == 0)); then
    echo "cycle $i: windows and pixmaps $(x_resources "$program"), RSS $(rss_kib "$program") KiB"
  fi
done
elapsed_ms=$(((${EPOCHREALTIME//[!0-9]/} - started) / 1000))
read -r end_windows end_pixmaps <<<"$(x_resources "$program")"
end_rss=$(rss_kib "$program")
echo "$CYCLES cycles in $((elapsed_ms / 1000)) s ($((elapsed_ms / CYCLES)) ms a cycle), $RETRIES clicks or keys sent again"
echo "RSS at cycle $BASELINE_CYCLE: $base_rss KiB, at the end: $end_rss KiB"

check "X resources of the program were found" test "$base_windows" -gt 0
check "windows do not grow from cycle $BASELINE_CYCLE ($base_windows) to $CYCLES ($end_windows)" \
  test "$end_windows" -le $((base_windows + SLACK))
check "pixmaps do not grow from cycle $BASELINE_CYCLE ($base_pixmaps) to $CYCLES ($end_pixmaps)" \
  test "$end_pixmaps" -le $((base_pixmaps + SLACK))
check "the program is still resident" proc_running "$program"
check "one tray icon" wait_for_tray_icons 1 5
assert_eq 26 "$(store_key_count)" "the store still holds every setting after $CYCLES saves"
stop_tockbell "$program"
e2e_finish
