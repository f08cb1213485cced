# shellcheck shell=bash
# A private X session (Xvfb, a session bus, openbox, trayer) and helpers to drive and look at it.
# Sourced by scripts/run and tests/e2e/lib.sh; works under `set -euo pipefail`.
#
#   start_x_session [LOGDIR]        Xvfb + dbus + openbox + trayer; exports DISPLAY, TRAY_WINDOW
#   start_compositor / start_sound_server   optional extras (xcompmgr; PulseAudio with a null sink)
#   track_pid PID                   have stop_started end PID too
#   stop_started                    end everything started here, newest first
#   proc_running PID                alive and not a zombie
#   wait_for_exit PID [TIMEOUT]     reap PID (a child of this shell); sets EXIT_STATUS
#   managed_windows                 top-level windows the window manager knows (hex ids)
#   find_windows NAME               managed windows titled exactly NAME
#   wait_for_window NAME [TIMEOUT]  prints the id of the first such window
#   window_is_managed ID, wait_for_window_gone ID [TIMEOUT]
#   window_name ID, window_pid ID, window_geometry ID ("X Y W H", absolute)
#   wait_for_geometry ID "X Y W H" [TIMEOUT]
#   active_window, activate_window ID [TIMEOUT], wait_for_active_window ID [TIMEOUT]
#   move_pointer X Y                move the pointer and wait until the server has it there
#   wait_for_property ID PROPERTY REGEX [TIMEOUT]   until xprop shows the property matching REGEX
#   press_key ID KEY...             activate the window, then press keys (xdotool key names)
#   type_text ID TEXT, click_window ID X Y [BUTTON]
#   take_screenshot FILE [ID]       the whole screen, or one window
#   tray_icon_windows / tray_icon_count / wait_for_tray_icons N [TIMEOUT]
#   tray_icon_present [PID]         an icon is docked (belonging to PID when given)
#   wait_for_tray_icon [PID] [TIMEOUT]
#   window_colour_count ID          distinct colours in the window (1: nothing drawn)
#   wait_for_window_drawn ID [MIN] [TIMEOUT]   until it shows more than MIN colours
# Timeouts are whole seconds.

XSESSION_PIDS=()
XSESSION_TEMP=()
EXIT_STATUS=""
TRAY_WINDOW=""
TRAYER_PID=""

XSESSION_SCREEN=${XSESSION_SCREEN:-1280x800x24}
XSESSION_TRAY_ARGS=(--edge top --align right --widthtype pixel --width 200 --heighttype pixel --height 30)

_now_ms() {
  local t=${EPOCHREALTIME//[!0-9]/}
  _NOW_MS=$((t / 1000))
}

# _deadline SECONDS sets _DEADLINE_MS; _expired tells whether it has passed.
_deadline() {
  _now_ms
  _DEADLINE_MS=$((_NOW_MS + ${1:-10} * 1000))
}
_expired() {
  _now_ms
  ((_NOW_MS >= _DEADLINE_MS))
}

track_pid() { XSESSION_PIDS+=("$1"); }

proc_running() {
  local stat
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  stat=${stat##*) }
  [[ ${stat:0:1} != Z ]]
}

wait_for_exit() {
  local pid=$1
  EXIT_STATUS=""
  _deadline "${2:-10}"
  while proc_running "$pid"; do
    _expired && return 1
    sleep 0.05
  done
  # Bash keeps the status of a child it has already reaped, so this also works after the fact.
  if wait "$pid" 2>/dev/null; then EXIT_STATUS=0; else EXIT_STATUS=$?; fi
  return 0
}

stop_started() {
  local i pid
  for ((i = ${#XSESSION_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${XSESSION_PIDS[i]}
    proc_running "$pid" || continue
    kill -TERM "$pid" 2>/dev/null || true
    if ! wait_for_exit "$pid" 3; then
      kill -KILL "$pid" 2>/dev/null || true
      wait_for_exit "$pid" 2 || true
    fi
  done
  XSESSION_PIDS=()
  for i in "${XSESSION_TEMP[@]}"; do rm -rf -- "$i"; done
  XSESSION_TEMP=()
}

# _read_fd_file FILE PID VAR: waits for a program to write one line into FILE (through -displayfd
# or --print-address) and stores it in VAR; fails if PID dies or nothing arrives in time.
_read_fd_file() {
  local file=$1 pid=$2 line
  _deadline 20
  while :; do
    if [[ -s $file && $(tail -c 1 -- "$file" | od -An -c) == *'\n'* ]]; then
      line=$(head -n 1 -- "$file")
      printf -v "$3" '%s' "$line"
      return 0
    fi
    if ! proc_running "$pid" || _expired; then return 1; fi
    sleep 0.05
  done
}

# Servers started together with -displayfd can race on the compiled keymap file and die with
# "Failed to compile keymap" before choosing a display; a fresh try then succeeds.
start_xvfb() {
  local log=$1 fdfile display attempt pid
  fdfile=$(mktemp)
  XSESSION_TEMP+=("$fdfile")
  : >"$log"
  for attempt in 1 2 3 4 5; do
    : >"$fdfile"
    Xvfb -displayfd 3 -screen 0 "$XSESSION_SCREEN" -dpi 96 -nolisten tcp -noreset \
      3>"$fdfile" >>"$log" 2>&1 &
    pid=$!
    track_pid "$pid"
    if _read_fd_file "$fdfile" "$pid" display && [[ $display =~ ^[0-9]+$ ]]; then
      export DISPLAY=":$display"
      return 0
    fi
    proc_running "$pid" && break
    echo "xsession: Xvfb ended before it took a display (try $attempt)" >>"$log"
  done
  echo "xsession: Xvfb did not start (see $log)" >&2
  return 1
}

start_session_bus() {
  local log=$1 addrfile address
  addrfile=$(mktemp)
  XSESSION_TEMP+=("$addrfile")
  dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$addrfile" >"$log" 2>&1 &
  track_pid $!
  if ! _read_fd_file "$addrfile" $! address; then
    echo "xsession: dbus-daemon did not start (see $log)" >&2
    return 1
  fi
  export DBUS_SESSION_BUS_ADDRESS=$address
}

start_window_manager() {
  local log=$1
  openbox --sm-disable >"$log" 2>&1 &
  track_pid $!
  local pid=$!
  _deadline 20
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    if ! proc_running "$pid" || _expired; then
      echo "xsession: openbox did not start (see $log)" >&2
      return 1
    fi
    sleep 0.05
  done
}

start_tray() {
  local log=$1
  trayer "${XSESSION_TRAY_ARGS[@]}" >"$log" 2>&1 &
  TRAYER_PID=$!
  track_pid "$TRAYER_PID"
  _deadline 20
  # Icons dock into trayer's "panel" window; programs started before the tray owns its
  # selection still dock once it does, so the window being there is enough.
  until TRAY_WINDOW=$(xdotool search --all --pid "$TRAYER_PID" --classname '^panel$' 2>/dev/null | head -n 1) &&
    [[ -n $TRAY_WINDOW ]]; do
    if ! proc_running "$TRAYER_PID" || _expired; then
      echo "xsession: trayer did not start (see $log)" >&2
      return 1
    fi
    sleep 0.05
  done
  export TRAY_WINDOW
}

start_x_session() {
  local logdir=${1:-} name
  local -A logs=([xvfb]=/dev/null [dbus]=/dev/null [openbox]=/dev/null [trayer]=/dev/null)
  if [[ -n $logdir ]]; then
    mkdir -p -- "$logdir"
    for name in "${!logs[@]}"; do logs[$name]=$logdir/$name.log; done
  fi
  unset WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb
  start_xvfb "${logs[xvfb]}" &&
    start_session_bus "${logs[dbus]}" &&
    start_window_manager "${logs[openbox]}" &&
    start_tray "${logs[trayer]}"
}

start_compositor() {
  xcompmgr -n >"${1:-/dev/null}" 2>&1 &
  track_pid $!
}

# A PulseAudio server with only a null sink, its socket in $XDG_RUNTIME_DIR/pulse/native.
start_sound_server() {
  local log=${1:-/dev/null} pid
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    --load="module-null-sink sink_name=tockbell_null" --load=module-native-protocol-unix \
    --log-target=stderr >"$log" 2>&1 &
  pid=$!
  track_pid "$pid"
  _deadline 20
  until pactl info >/dev/null 2>&1; do
    if ! proc_running "$pid" || _expired; then
      echo "xsession: pulseaudio did not start (see $log)" >&2
      return 1
    fi
    sleep 0.1
  done
}

managed_windows() {
  xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-fA-F]*' || true
}

window_name() { xdotool getwindowname "$1" 2>/dev/null; }

window_pid() { xdotool getwindowpid "$1" 2>/dev/null; }

find_windows() {
  local id
  for id in $(managed_windows); do
    [[ $(window_name "$id") == "$1" ]] && printf '%s\n' "$id"
  done
  return 0
}

wait_for_window() {
  local name=$1 id
  _deadline "${2:-10}"
  while :; do
    id=$(find_windows "$name" | head -n 1)
    if [[ -n $id ]]; then
      printf '%s\n' "$id"
      return 0
    fi
    _expired && return 1
    sleep 0.05
  done
}

window_is_managed() {
  local id
  for id in $(managed_windows); do
    (($1 == id)) && return 0
  done
  return 1
}

wait_for_window_gone() {
  _deadline "${2:-10}"
  while window_is_managed "$1"; do
    _expired && return 1
    sleep 0.05
  done
}

window_geometry() {
  local info x y w h
  info=$(xwininfo -id "$1" 2>/dev/null) || return 1
  x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
  w=$(sed -n 's/^ *Width: *//p' <<<"$info")
  h=$(sed -n 's/^ *Height: *//p' <<<"$info")
  printf '%s %s %s %s\n' "$x" "$y" "$w" "$h"
}

# Until the window stands at the given place and size, e.g. after a drag.
wait_for_geometry() {
  _deadline "${3:-10}"
  until [[ $(window_geometry "$1") == "$2" ]]; do
    _expired && return 1
    sleep 0.05
  done
}

active_window() {
  xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | grep -o '0x[0-9a-fA-F]*' | head -n 1 || true
}

# Until the window manager reports the window as active (without asking it to be).
wait_for_active_window() {
  local active
  _deadline "${2:-10}"
  while :; do
    active=$(active_window)
    [[ -n $active ]] && (($1 == active)) && return 0
    _expired && return 1
    sleep 0.05
  done
}

wait_for_property() {
  _deadline "${4:-10}"
  until [[ $(xprop -id "$1" "$2" 2>/dev/null) =~ $3 ]]; do
    _expired && return 1
    sleep 0.05
  done
}

move_pointer() {
  xdotool mousemove "$1" "$2" 2>/dev/null || true
  _deadline 5
  until [[ $(xdotool getmouselocation --shell 2>/dev/null | sed -n 's/^[XY]=//p' | paste -sd ' ') == "$1 $2" ]]; do
    _expired && return 1
    sleep 0.02
  done
}

_is_window_id() { [[ $1 =~ ^(0x[0-9a-fA-F]+|[0-9]+)$ ]]; }

activate_window() {
  local id=$1 active
  _is_window_id "$id" || return 1
  xdotool windowactivate "$id" 2>/dev/null || true
  _deadline "${2:-5}"
  while :; do
    active=$(active_window)
    [[ -n $active ]] && ((active == id)) && return 0
    _expired && return 1
    sleep 0.05
  done
}

# Keys go through XTEST to the focused window: a key sent to a window with XSendEvent right after
# it appears is often lost by Qt. The window may close on the key; that is no failure.
press_key() {
  local id=$1
  shift
  if activate_window "$id" 5; then
    xdotool key --clearmodifiers "$@" 2>/dev/null || true
  else
    xdotool key --window "$id" "$@" 2>/dev/null || true
  fi
}

type_text() {
  activate_window "$1" 5 || true
  xdotool type --delay 20 -- "$2" 2>/dev/null || true
}

# X Y are relative to the window's top-left corner.
click_window() {
  activate_window "$1" 5 || true
  xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}" 2>/dev/null || true
}

take_screenshot() {
  mkdir -p -- "$(dirname -- "$1")"
  import -window "${2:-root}" "$1"
}

_window_children() {
  xwininfo -children -id "$1" 2>/dev/null | sed -n 's/^ *\(0x[0-9a-fA-F]*\) .*/\1/p'
}

# Trayer wraps each docked icon in a socket window of its panel; the icon is the socket's child.
tray_icon_windows() {
  [[ -n $TRAY_WINDOW ]] || return 0
  local socket
  for socket in $(_window_children "$TRAY_WINDOW"); do
    _window_children "$socket"
  done
  return 0
}

tray_icon_count() { tray_icon_windows | grep -c . || true; }

wait_for_tray_icons() {
  local want=$1
  _deadline "${2:-10}"
  until [[ $(tray_icon_count) == "$want" ]]; do
    _expired && return 1
    sleep 0.05
  done
}

tray_icon_present() {
  local id
  for id in $(tray_icon_windows); do
    [[ -z ${1:-} || $(window_pid "$id") == "$1" ]] && return 0
  done
  return 1
}

wait_for_tray_icon() {
  _deadline "${2:-10}"
  until tray_icon_present "${1:-}"; do
    _expired && return 1
    sleep 0.05
  done
}

# Distinct colours in a window's picture: 1 means nothing is drawn on its background.
window_colour_count() {
  local n
  n=$(import -window "$1" png:- 2>/dev/null | identify -format '%k' - 2>/dev/null) || n=0
  [[ $n =~ ^[0-9]+$ ]] || n=0
  printf '%s\n' "$n"
}

# Waits until the window shows more than MIN distinct colours (default 4).
wait_for_window_drawn() {
  _deadline "${3:-10}"
  until (($(window_colour_count "$1") > ${2:-4})); do
    _expired && return 1
    sleep 0.1
  done
}
