#!/usr/bin/env bash
# While one instance runs, any further start ends at once, silently, with status 0, whatever its
# arguments. A "/SET" or "/MES" it was given reaches the running instance first: while idle, that
# one opens the settings or shows the notification; while either is open, that window comes to
# the front and nothing else happens. Clients that send garbage or nothing do not hold it up, and
# an instance that does not listen leaves the second start as silent as ever.
# Helpers below are called through check, which shellcheck cannot follow.
# shellcheck disable=SC2317
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname -- "$0")/lib.sh"
e2e_setup "$@"

SETTINGS_TITLE="Параметры токбелла"
# Where later starts reach the first: under the user's name (as ss shows it, with an @), and
# beside the lock file that earlier builds look at.
CHANNELS=("@tockbell-$EUID" "$XDG_RUNTIME_DIR/tockbell.socket")

# second_start [ARGS...]: a further start, which must end by itself with status 0.
second_start() {
  start_tockbell "$@"
  require_exit "$TOCKBELL_PID" 0
}

is_active() {
  local active
  active=$(active_window)
  [[ -n $active ]] && (($1 == active))
}

wait_active() {
  _deadline "${2:-10}"
  until is_active "$1"; do
    _expired && return 1
    sleep 0.05
  done
}

wait_iconic() {
  _deadline 10
  until xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; do
    _expired && return 1
    sleep 0.05
  done
}

# Another program's window takes the focus, so that coming to the front can be seen.
focus_elsewhere() {
  activate_window "$OTHER" 5 || abort "could not focus the other program's window"
}

# Clients of a channel that misbehave: each connects and sends ARG (nothing when empty), then
# holds the connection until the test ends. Prints once all are connected.
rogue_clients() {
  exec perl -MIO::Socket::UNIX -e '
    my ($path, $count, $bytes) = @ARGV;
    $path =~ s/^\@/\0/;
    $SIG{PIPE} = "IGNORE";
    my @held;
    for (1 .. $count) {
      my $s = IO::Socket::UNIX->new(Peer => $path) or die "connect: $!\n";
      syswrite($s, $bytes) if length $bytes;
      push @held, $s;
    }
    $| = 1;
    print "connected\n";
    sleep 60;
  ' "$@"
}

create_default_store

start_tockbell
resident=$TOCKBELL_PID
wait_for_tray_icon "$resident" 15 || abort "the resident instance docked no tray icon"
windows_before=$(managed_windows)

for args in "" /XYZ; do
  label=${args:-no arguments}
  if [[ -n $args ]]; then second_start "$args"; else second_start; fi
  assert_eq "$windows_before" "$(managed_windows)" "second start ($label) opened no window"
  assert_eq "" "$(find_windows "$TOCKBELL_TITLE")" "second start ($label) showed no box"
  check "second start ($label): the first instance still runs" proc_running "$resident"
  check "second start ($label): still one tray icon" wait_for_tray_icons 1 5
done

# Garbage, a flood of silent connections, and a half line, on both channels: the instance still
# answers.
rogue_log=$E2E_ARTIFACTS/logs/rogue.log
for channel in "${CHANNELS[@]}"; do
  for bytes in "" "GARBAGE/SET/MES\n" "/SE"; do
    rogue_clients "$channel" 20 "$bytes" >>"$rogue_log" 2>&1 &
    track_pid $!
  done
done
_deadline 10
until [[ $(grep -c connected "$rogue_log" 2>/dev/null) == 6 ]]; do
  _expired && abort "the rogue clients did not connect: $(cat "$rogue_log")"
  sleep 0.05
done
pass "a hundred and twenty misbehaving clients connected"

second_start /set
require_window "$SETTINGS_TITLE"
dialog=$WINDOW_ID
pass "with misbehaving clients connected, a second start's /set opens the settings"
check "the settings dialog is the active window" wait_active "$dialog"
check "opening the settings removed the tray icon" wait_for_tray_icons 0 5
check "the first instance still runs" proc_running "$resident"
screenshot settings-from-second-start "$dialog" >/dev/null

xmessage -title other-program "another program" >/dev/null 2>&1 &
track_pid $!
OTHER=$(wait_for_window other-program 10) || abort "the other program's window did not appear"

for args in /MES /SETTINGS; do
  focus_elsewhere
  second_start "$args"
  check "second start ($args) with the dialog open brings the dialog to the front" \
    wait_active "$dialog"
  assert_eq "" "$(find_windows "$TOCKBELL_TITLE")" "second start ($args) showed no notification"
  assert_eq 1 "$(find_windows "$SETTINGS_TITLE" | grep -c .)" "still one settings dialog"
done

xdotool windowminimize "$dialog"
check "the dialog is minimised" wait_iconic "$dialog"
second_start /SET
check "second start (/SET) brings a minimised dialog back to the front" wait_active "$dialog"

press_key "$dialog" Escape
check "the dialog closes" wait_for_window_gone "$dialog" 10
check "the tray icon is back" wait_for_tray_icons 1 10

second_start /MESSAGE please
require_window "$TOCKBELL_TITLE"
message=$WINDOW_ID
pass "a second start's /MESSAGE shows the notification"
check "the notification is the active window" wait_active "$message"
check "showing the notification removed the tray icon" wait_for_tray_icons 0 5
screenshot message-from-second-start >/dev/null

for args in /SET /mes; do
  focus_elsewhere
  second_start "$args"
  check "second start ($args) with the notification open brings it to the front" \
    wait_active "$message"
  assert_eq "" "$(find_windows "$SETTINGS_TITLE")" "second start ($args) opened no settings"
  assert_eq 1 "$(find_windows "$TOCKBELL_TITLE" | grep -c .)" "still one notification"
done

press_key "$message" Escape
check "the notification closes" wait_for_window_gone "$message" 10
check "the tray icon is back after the notification" wait_for_tray_icons 1 10

stop_tockbell "$resident"

# An instance that holds the lock and does not listen (as older builds do), with the socket of
# the stopped instance still lying there: the second start stays silent.
exec {lock}>>"$XDG_RUNTIME_DIR/tockbell.lock"
flock -n "$lock" || abort "could not take the lock of the stopped instance"
windows_before=$(managed_windows)
second_start /SET
assert_eq "$windows_before" "$(managed_windows)" "with a deaf instance, /SET opens no window"
exec {lock}>&-

e2e_finish
