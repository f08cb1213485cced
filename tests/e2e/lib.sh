# shellcheck shell=bash
# Harness for end-to-end tests of the tockbell binary. A test is run as
#   bash tests/e2e/NAME_test.sh PATH-OF-TOCKBELL    (TOCKBELL_ARTIFACTS says where screenshots go)
# and looks like:
#   source "$(dirname "$0")/lib.sh"
#   e2e_setup "$@"
#   start_tockbell /XYZ
#   require_window "Токбелл"; box=$WINDOW_ID
#   ...checks...
#   e2e_finish
# Call the check and require functions directly, never inside $(...): they count and may exit.
#
# Besides everything in scripts/lib/xsession.sh (wait_for_window, window_geometry, press_key,
# type_text, click_window, wait_for_exit, tray_icon_count, tray_icon_present,
# wait_for_window_drawn, ...), it gives:
#   e2e_setup BIN                   private network namespace and X session, HOME, XDG_CONFIG_HOME,
#                                   XDG_RUNTIME_DIR, TMPDIR
#   start_tockbell [ARGS...]        start the binary in the background; sets TOCKBELL_PID
#   stop_tockbell [PID]             end a (resident) instance
#   store_path                      the settings store file
#   store_value SECTION KEY         a value from the store, as written
#   store_key_count [SECTION]       number of keys in the store (or in one section)
#   write_store < INI               put a store in place before a start
#   create_default_store            first start + OK, so later starts find a store
#   screenshot NAME [ID]            $TOCKBELL_ARTIFACTS/<test>/NAME.png; prints the path
#   pass MSG / fail MSG / check MSG CMD... / assert_eq EXPECTED ACTUAL MSG /
#   assert_match ACTUAL REGEX MSG / assert_store_value SECTION KEY EXPECTED
#   require_window NAME [TIMEOUT]   wait for the window (its id in WINDOW_ID) or end the test as failed
#   require_exit PID STATUS [TIMEOUT]
#   abort MSG                       fail and end the test now
#   describe_windows                list the managed windows (id, pid, geometry, title)
#   e2e_finish                      print "e2e: N passed, M failed" and exit accordingly

# shellcheck source=../../scripts/lib/xsession.sh
source "$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/../../scripts/lib" && pwd)/xsession.sh"

E2E_PASSED=0
E2E_FAILED=0
E2E_STARTS=0
E2E_FINISHED=""
TOCKBELL_PID=""
WINDOW_ID=""
TOCKBELL_TITLE="Токбелл"

e2e_setup() {
  e2e_private_network "$@"
  TOCKBELL_BIN=${1:-}
  E2E_NAME=$(basename -- "$0" .sh)
  E2E_ARTIFACTS=${TOCKBELL_ARTIFACTS:-${TMPDIR:-/tmp}/tockbell-e2e-artifacts}/$E2E_NAME
  rm -rf -- "$E2E_ARTIFACTS"
  mkdir -p -- "$E2E_ARTIFACTS/logs"

  trap e2e_cleanup EXIT
  trap 'exit 143' TERM
  trap 'exit 130' INT

  if [[ -z $TOCKBELL_BIN || ! -x $TOCKBELL_BIN ]]; then
    abort "usage: bash $0 PATH-OF-TOCKBELL (got '${TOCKBELL_BIN}', not an executable)"
  fi
  TOCKBELL_BIN=$(realpath -- "$TOCKBELL_BIN")

  E2E_HOME=$(mktemp -d "${TMPDIR:-/tmp}/tockbell-e2e.XXXXXX")
  export HOME=$E2E_HOME
  export XDG_CONFIG_HOME=$E2E_HOME/config
  export XDG_CACHE_HOME=$E2E_HOME/cache
  export XDG_DATA_HOME=$E2E_HOME/data
  export XDG_RUNTIME_DIR=$E2E_HOME/runtime
  export TMPDIR=$E2E_HOME/tmp
  mkdir -p -- "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
  chmod 700 -- "$E2E_HOME" "$XDG_RUNTIME_DIR"
  export LANG=C.UTF-8 LC_ALL=C.UTF-8
  # An X11 session of its own: nothing of the caller's desktop (a Wayland session would send the
  # program to the desktop portal for its hot key).
  unset SESSION_MANAGER DESKTOP_SESSION XDG_CURRENT_DESKTOP WAYLAND_DISPLAY XDG_SESSION_TYPE

  start_x_session "$E2E_ARTIFACTS/logs" || abort "could not start the private X session"
  bind_russian_keys || abort "could not add the Russian letters to the keyboard map"
}

# A keysym missing from the map is typed by xdotool on a keycode it binds for that key alone and
# unbinds right after; a Qt program that reloads its keymap late then reads that keycode as
# nothing, and the key is lost. The Russian letters the tests press get keycodes of their own,
# free in Xvfb's map, before any program starts.
E2E_RUSSIAN_KEYS=(93:Cyrillic_o:Cyrillic_O 97:Cyrillic_er:Cyrillic_ER 103:Cyrillic_ve:Cyrillic_VE
  120:Cyrillic_es:Cyrillic_ES 132:Cyrillic_u:Cyrillic_U)
bind_russian_keys() {
  local entry code lower upper map
  local -a expressions=()
  for entry in "${E2E_RUSSIAN_KEYS[@]}"; do
    IFS=: read -r code lower upper <<<"$entry"
    expressions+=(-e "keycode $code = $lower $upper")
  done
  xmodmap "${expressions[@]}" || return 1
  map=$(xmodmap -pke) || return 1
  for entry in "${E2E_RUSSIAN_KEYS[@]}"; do
    IFS=: read -r code lower upper <<<"$entry"
    grep -qE "^keycode +$code = $lower $upper" <<<"$map" || return 1
  done
}

# A running Токбелл is found under a name of its user's in the abstract socket namespace, which
# belongs to the network namespace. Each test runs again in a network namespace of its own, so
# that tests side by side (as the same user) and the user's own Токбелл never meet.
e2e_private_network() {
  local here
  here=$(readlink /proc/self/ns/net)
  if [[ -n ${TOCKBELL_E2E_OUTER_NET:-} && $here != "$TOCKBELL_E2E_OUTER_NET" ]]; then
    return 0
  fi
  local -a enter=(unshare --net)
  ((EUID == 0)) || enter=(unshare --user --map-current-user --net)
  if ! "${enter[@]}" true 2>/dev/null; then
    echo "FAIL: '${enter[*]}' is refused here; end-to-end tests need a network namespace of"
    echo "their own (run them as root, or allow unprivileged user namespaces)"
    echo "e2e: 0 passed, 1 failed"
    exit 1
  fi
  export TOCKBELL_E2E_OUTER_NET=$here
  exec "${enter[@]}" -- "$BASH" "$0" "$@"
}

e2e_cleanup() {
  local status=$?
  if [[ -n ${E2E_HOME:-} && -f $(store_path) ]]; then
    cp -- "$(store_path)" "$E2E_ARTIFACTS/Tockbell.ini" 2>/dev/null || true
  fi
  stop_started
  [[ -n ${E2E_HOME:-} ]] && rm -rf -- "$E2E_HOME"
  if [[ -z $E2E_FINISHED ]]; then
    # The script ended without e2e_finish (an error under set -e, a signal): never a pass.
    echo "FAIL: test ended early (status $status)"
    echo "e2e: $E2E_PASSED passed, $((E2E_FAILED + 1)) failed"
    exit 1
  fi
}

e2e_finish() {
  E2E_FINISHED=1
  if ((E2E_PASSED + E2E_FAILED == 0)); then
    echo "FAIL: no checks ran"
    E2E_FAILED=1
  fi
  echo "artifacts: $E2E_ARTIFACTS"
  echo "e2e: $E2E_PASSED passed, $E2E_FAILED failed"
  ((E2E_FAILED == 0)) && exit 0
  exit 1
}

pass() {
  E2E_PASSED=$((E2E_PASSED + 1))
  echo "ok: $*"
}

fail() {
  E2E_FAILED=$((E2E_FAILED + 1))
  echo "FAIL: $*"
}

abort() {
  fail "$@"
  e2e_finish
}

check() {
  local msg=$1
  shift
  if "$@"; then pass "$msg"; else fail "$msg"; fi
}

assert_eq() {
  if [[ $2 == "$1" ]]; then
    pass "$3"
  else
    fail "$3: expected '$1', got '$2'"
  fi
}

assert_match() {
  if [[ $1 =~ $2 ]]; then
    pass "$3"
  else
    fail "$3: '$1' does not match /$2/"
  fi
}

start_tockbell() {
  E2E_STARTS=$((E2E_STARTS + 1))
  local log
  log=$(printf '%s/logs/tockbell-%02d.log' "$E2E_ARTIFACTS" "$E2E_STARTS")
  printf '$ tockbell' >"$log"
  (($# == 0)) || printf ' %q' "$@" >>"$log"
  printf '\n' >>"$log"
  "$TOCKBELL_BIN" "$@" >>"$log" 2>&1 </dev/null &
  TOCKBELL_PID=$!
  track_pid "$TOCKBELL_PID"
}

stop_tockbell() {
  local pid=${1:-$TOCKBELL_PID}
  kill -TERM "$pid" 2>/dev/null || true
  wait_for_exit "$pid" 10 || {
    kill -KILL "$pid" 2>/dev/null || true
    wait_for_exit "$pid" 5 || true
  }
}

require_window() {
  if ! WINDOW_ID=$(wait_for_window "$1" "${2:-15}"); then
    screenshot "missing-window" >/dev/null
    describe_windows
    abort "no window titled '$1' appeared"
  fi
}

# For a failure's message: what is on the screen, and whose it is.
describe_windows() {
  local id
  echo "windows now (id, pid, geometry, title):"
  for id in $(managed_windows); do
    echo "  $id pid=$(window_pid "$id" || true) $(window_geometry "$id" || true) '$(window_name "$id" || true)'"
  done
}

require_exit() {
  local pid=$1 want=$2
  if ! wait_for_exit "$pid" "${3:-15}"; then
    screenshot "still-running" >/dev/null
    describe_windows
    abort "process $pid did not end"
  fi
  assert_eq "$want" "$EXIT_STATUS" "exit status of process $pid"
}

screenshot() {
  local file=$E2E_ARTIFACTS/$1.png
  take_screenshot "$file" "${2:-root}" 2>/dev/null || echo "screenshot $1 failed" >&2
  printf '%s\n' "$file"
}

store_path() { printf '%s\n' "$XDG_CONFIG_HOME/Tockbell/Tockbell.ini"; }

write_store() {
  mkdir -p -- "$(dirname -- "$(store_path)")"
  cat >"$(store_path)"
}

store_value() {
  [[ -f $(store_path) ]] || return 1
  awk -v section="[$1]" -v key="$2" '
    { sub(/\r$/, "") }
    /^\[/ { current = $0; next }
    current == section && index($0, key "=") == 1 { print substr($0, length(key) + 2); found = 1; exit }
    END { exit !found }
  ' "$(store_path)"
}

store_key_count() {
  [[ -f $(store_path) ]] || { echo 0; return; }
  awk -v section="${1:+[$1]}" '
    { sub(/\r$/, "") }
    /^\[/ { current = $0; next }
    /^[^;#][^=]*=/ && (section == "" || current == section) { n++ }
    END { print n + 0 }
  ' "$(store_path)"
}

assert_store_value() {
  local value
  if value=$(store_value "$1" "$2"); then
    assert_eq "$3" "$value" "store [$1] $2"
  else
    fail "store [$1] $2: missing"
  fi
}

# The first start of a fresh home writes the defaults and says so in a box; OK ends it.
create_default_store() {
  start_tockbell
  require_window "$TOCKBELL_TITLE"
  press_key "$WINDOW_ID" Return
  require_exit "$TOCKBELL_PID" 0
  [[ -f $(store_path) ]] || abort "the first start left no store at $(store_path)"
}
