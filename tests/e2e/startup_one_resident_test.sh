#!/usr/bin/env bash
# One resident per user, whatever the environment of each start and whatever happens to the
# files in the runtime folder while it runs. For each case of the table a first start docks its
# icon; then a second start ends with status 0 and leaves one icon, and a second start with /SET
# ends likewise and opens the first one's settings dialog. Then fifty starts at once, half of
# them without a usable XDG_RUNTIME_DIR, leave exactly one resident; and the lock files that
# earlier builds take are held by the resident and still keep a new start from staying beside
# an instance that holds one of them.
# Helpers below are called through check and the table, which shellcheck cannot follow.
# shellcheck disable=SC2317
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname -- "$0")/lib.sh"
e2e_setup "$@"

SETTINGS_TITLE="Параметры токбелла"
RUNTIME=$XDG_RUNTIME_DIR
RUNTIME_LOCK=$RUNTIME/tockbell.lock
CACHE_LOCK=$XDG_CACHE_HOME/tockbell-runtime/tockbell.lock
NAME=tockbell-$EUID

# start_with ENV [ARGS...]: a start whose XDG_RUNTIME_DIR is ENV: set (the session's), unset,
# empty or relative.
start_with() {
  local env=$1
  shift
  case $env in
    unset) unset XDG_RUNTIME_DIR ;;
    empty) export XDG_RUNTIME_DIR= ;;
    relative) export XDG_RUNTIME_DIR=runtime ;;
  esac
  start_tockbell "$@"
  export XDG_RUNTIME_DIR=$RUNTIME
}

# ends_quietly PID LABEL: the start ends by itself with status 0.
ends_quietly() {
  if ! wait_for_exit "$1" 15; then
    fail "$2 stays running"
    kill -KILL "$1" 2>/dev/null || true
    return 0
  fi
  assert_eq 0 "$EXIT_STATUS" "$2 ends with status 0"
}

# What the latest start printed, its command line aside.
last_start_output() {
  tail -n +2 -- "$(printf '%s/logs/tockbell-%02d.log' "$E2E_ARTIFACTS" "$E2E_STARTS")"
}

# The name is taken when it is listed among the sockets of this network namespace.
name_listening() { grep -q " @$NAME\$" /proc/net/unix; }

wait_name_listening() {
  _deadline 10
  until name_listening; do
    _expired && return 1
    sleep 0.05
  done
}

# A process of another user that holds the name and logs what it is sent.
SQUATTER_PID=""
SQUATTER_LOG=$E2E_ARTIFACTS/logs/squatter.log
start_squatter() {
  setpriv --reuid=65534 --regid=65534 --clear-groups -- perl -MSocket -e '
    $| = 1;
    socket(my $s, AF_UNIX, SOCK_STREAM, 0) or die "socket: $!\n";
    bind($s, pack_sockaddr_un("\0$ARGV[0]")) or die "bind: $!\n";
    listen($s, 16) or die "listen: $!\n";
    while (accept(my $c, $s)) {
      print "received: $bytes\n" if sysread($c, my $bytes, 100);
      close $c;
    }
  ' "$NAME" >"$SQUATTER_LOG" 2>"$SQUATTER_LOG.err" </dev/null &
  SQUATTER_PID=$!
  track_pid "$SQUATTER_PID"
  wait_name_listening || abort "the other user's process did not take $NAME: $(cat "$SQUATTER_LOG.err")"
}

stop_squatter() {
  stop_tockbell "$SQUATTER_PID"
  SQUATTER_PID=""
}

# What the table's cases do before the first start, or once its icon has docked.
plant_file() { echo "not a socket" >"$RUNTIME/tockbell.socket"; }
plant_link() { ln -s "$RUNTIME/elsewhere" "$RUNTIME/tockbell.socket"; }
plant_folder() { mkdir "$RUNTIME/tockbell.socket"; }
remove_lock() { rm -f -- "$RUNTIME_LOCK"; }
lock_mode_000() { chmod 000 "$RUNTIME_LOCK"; }
runtime_0755() { chmod 755 "$RUNTIME"; }
runtime_anew() {
  rm -rf -- "$RUNTIME"
  mkdir -m 700 -- "$RUNTIME"
}

fresh_runtime() {
  rm -rf -- "$RUNTIME"/tockbell.*
  chmod 700 "$RUNTIME"
}

# run_case LABEL ENV BEFORE AFTER
run_case() {
  local label=$1 env=$2 before=$3 after=$4 resident dialog
  fresh_runtime
  [[ -z $before ]] || "$before"
  start_tockbell
  resident=$TOCKBELL_PID
  if ! wait_for_tray_icon "$resident" 15; then
    fail "$label: the first start docked no icon"
    stop_tockbell "$resident"
    return 0
  fi
  [[ -z $after ]] || "$after"

  start_with "$env"
  ends_quietly "$TOCKBELL_PID" "$label: a second start"
  if [[ -n $SQUATTER_PID ]]; then
    check "$label: a second start says whose the name is" \
      grep -q 'is held by user id' <<<"$(last_start_output)"
  else
    assert_eq "" "$(last_start_output)" "$label: a second start prints nothing"
  fi
  check "$label: one tray icon" wait_for_tray_icons 1 5
  start_with "$env" /SET
  ends_quietly "$TOCKBELL_PID" "$label: a second start with /SET"
  if dialog=$(wait_for_window "$SETTINGS_TITLE" 10); then
    assert_eq "$resident" "$(window_pid "$dialog")" "$label: /SET opened the first start's settings"
    press_key "$dialog" Escape
    check "$label: the dialog closes" wait_for_window_gone "$dialog" 10
    check "$label: the icon is back" wait_for_tray_icons 1 10
  else
    fail "$label: /SET opened no settings dialog"
    describe_windows
  fi
  check "$label: the first start still runs" proc_running "$resident"
  stop_tockbell "$resident"
}

create_default_store

#        label                                 second start's XDG_RUNTIME_DIR  before  after
run_case "XDG_RUNTIME_DIR unset"               unset    ""            ""
run_case "XDG_RUNTIME_DIR empty"               empty    ""            ""
run_case "XDG_RUNTIME_DIR relative"            relative ""            ""
run_case "the lock file removed"               set      ""            remove_lock
run_case "the lock file made mode 000"         set      ""            lock_mode_000
run_case "the runtime folder turned 0755"      set      ""            runtime_0755
run_case "the runtime folder made anew"        set      ""            runtime_anew
run_case "a regular file at tockbell.socket"   set      plant_file    ""
run_case "a link at tockbell.socket"           set      plant_link    ""
run_case "a folder at tockbell.socket"         set      plant_folder  ""
fresh_runtime

# Another user holds the name first: the program does not use it, says so, and the lock files
# decide; no request reaches the other user's process.
if ((EUID != 0)); then
  pass "skipped: another user's process holding the name takes root (setpriv) to start"
elif ! getent passwd 65534 >/dev/null; then
  pass "skipped: there is no user 65534 (nobody) to hold the name"
else
  start_squatter
  run_case "the name held by another user"                       set   "" ""
  run_case "the name held by another user, XDG_RUNTIME_DIR unset" unset "" ""
  assert_match "$(cat "$E2E_ARTIFACTS"/logs/tockbell-*.log)" "@$NAME is held by user id 65534" \
    "the first start says that another user holds the name"
  assert_eq "" "$(cat "$SQUATTER_LOG")" "the other user's process received nothing"
  stop_squatter
  fresh_runtime
fi

# Fifty starts at once, half of them with the session's XDG_RUNTIME_DIR, the others without
# one, with an empty one or with a relative one, two rounds: one resident, every other start
# ends with status 0. The resident then takes a /SET from a start without XDG_RUNTIME_DIR.
gate=$E2E_HOME/gate
envs=(unset empty relative)
for round in 1 2; do
  pids=()
  exec 8>"$gate"
  flock -x 8
  for ((i = 0; i < 50; i++)); do
    env=set
    ((i % 2 == 0)) || env=${envs[i / 2 % 3]}
    log=$(printf '%s/logs/stampede%d-%02d.log' "$E2E_ARTIFACTS" "$round" "$i")
    (
      exec 8>&-
      case $env in
        unset) unset XDG_RUNTIME_DIR ;;
        empty) export XDG_RUNTIME_DIR= ;;
        relative) export XDG_RUNTIME_DIR=runtime ;;
      esac
      flock -s "$gate" true
      exec "$TOCKBELL_BIN"
    ) </dev/null >"$log" 2>&1 &
    pids+=("$!")
    track_pid "$!"
  done
  inode=$(stat -c %i -- "$gate")
  _deadline 20
  until (($(grep -c -- "-> FLOCK .*:$inode " /proc/locks || true) >= 50)); do
    _expired && break
    sleep 0.05
  done
  flock -u 8
  exec 8>&-
  # All but one end; the one left is the resident.
  _deadline 30
  while :; do
    alive=()
    for pid in "${pids[@]}"; do proc_running "$pid" && alive+=("$pid"); done
    ((${#alive[@]} <= 1)) && break
    _expired && break
    sleep 0.05
  done
  assert_eq 1 "${#alive[@]}" "stampede $round: one of fifty starts stays resident (${alive[*]:-none})"
  bad=()
  for pid in "${pids[@]}"; do
    [[ ${alive[0]:-} == "$pid" ]] && continue
    wait_for_exit "$pid" 5 || true
    [[ $EXIT_STATUS == 0 ]] || bad+=("$pid:$EXIT_STATUS")
  done
  assert_eq "" "${bad[*]}" "stampede $round: every other start ended with status 0"
  ((${#alive[@]} == 1)) || abort "stampede $round: not one resident"
  resident=${alive[0]}
  check "stampede $round: the resident docks its icon" wait_for_tray_icon "$resident" 15
  check "stampede $round: one tray icon" wait_for_tray_icons 1 10
  start_with unset /SET
  ends_quietly "$TOCKBELL_PID" "stampede $round: a start with /SET"
  if dialog=$(wait_for_window "$SETTINGS_TITLE" 10); then
    assert_eq "$resident" "$(window_pid "$dialog")" "stampede $round: /SET opened the resident's settings"
    press_key "$dialog" Escape
    check "stampede $round: the dialog closes" wait_for_window_gone "$dialog" 10
  else
    fail "stampede $round: /SET opened no settings dialog"
  fi
  kill -KILL "$resident"
  { wait_for_exit "$resident" 10 || abort "kill -9 did not end $resident"; } 2>/dev/null
done
check "no icon is left" wait_for_tray_icons 0 10

# What earlier builds look at: the resident holds both lock files, so none of them stays.
fresh_runtime
start_tockbell
resident=$TOCKBELL_PID
check "a resident docks its icon" wait_for_tray_icon "$resident" 15
for lock in "$RUNTIME_LOCK" "$CACHE_LOCK"; do
  check "the resident holds $lock" bash -c '! flock -n "$1" true' _ "$lock"
done
stop_tockbell "$resident"

# An earlier build's instance holds a lock file (either one) and takes no requests: a new start
# does not stay beside it, and a /SET of it ends quietly too.
for lock in "$RUNTIME_LOCK" "$CACHE_LOCK"; do
  fresh_runtime
  exec {held}>>"$lock"
  flock -n "$held" || abort "could not take $lock"
  start_tockbell
  ends_quietly "$TOCKBELL_PID" "beside an earlier build's lock on $lock, a start"
  start_tockbell /SET
  ends_quietly "$TOCKBELL_PID" "beside an earlier build's lock on $lock, a start with /SET"
  check "beside an earlier build's lock on $lock, no icon" wait_for_tray_icons 0 5
  exec {held}>&-
done

e2e_finish
