#!/usr/bin/env bash
# The schedule follows a change of the system's time zone while the program is resident, as
# `timedatectl set-timezone` or a travelling laptop makes it: the zone file written over, and its
# link replaced. Everything runs in a private mount namespace, so the machine's own zone is never
# touched.
# Usage: bash schedule_zone_test.sh PATH-OF-TOCKBELL
set -euo pipefail

ZONES=/usr/share/zoneinfo
if [[ ${TOCKBELL_ZONE_NAMESPACE:-} != 1 ]]; then
  for zone in Etc/UTC Asia/Kathmandu; do
    [[ -f $ZONES/$zone ]] || { echo "SKIP: $ZONES/$zone is missing (Debian package tzdata)"; exit 77; }
  done
  if ! unshare --mount --propagation private true 2>/dev/null; then
    echo "SKIP: no private mount namespace here: 'unshare --mount' is refused (it needs root)"
    exit 77
  fi
  TOCKBELL_ZONE_NAMESPACE=1 exec unshare --mount --propagation private bash "$0" "$@"
fi

# shellcheck source=tests/e2e/lib.sh
source "$(dirname -- "$0")/lib.sh"
e2e_setup "$@"

# The system zone for this namespace only: a copy of UTC bound over the file /etc/localtime
# leads to (on Debian, the very file Etc/UTC, so UTC is copied aside first).
cp -- "$ZONES/Etc/UTC" "$E2E_HOME/utc"
cp -- "$E2E_HOME/utc" "$E2E_HOME/localtime"
# The C library sees a zone file written over in place only when its modification time, in whole
# seconds, differs from what it read before; nobody writes a zone twice in one second, but this
# test could, so the copy is made older.
touch -d "1 minute ago" -- "$E2E_HOME/localtime"
mount --bind "$E2E_HOME/localtime" /etc/localtime || abort "could not bind a zone file over /etc/localtime"

wait_past() {
  until (($(date +%s) > $1)); do sleep 0.05; done
}

# schedule_in_kathmandu SECONDS: stores the time of day that Kathmandu's clock (+05:45) reads
# that many seconds from now; sets AT_S to that instant. Under UTC that time is hours away.
schedule_in_kathmandu() {
  AT_S=$(($(date +%s) + $1))
  AT=$(TZ=Asia/Kathmandu date -d "@$AT_S" +%H:%M:%S)
  sed -i "s/^MessageTime=.*/MessageTime=$AT/" "$(store_path)"
}

# expect_notification_at_new_zone HOW: the zone has just changed by HOW; the notification must
# come at the second stored for Kathmandu, not before.
expect_notification_at_new_zone() {
  if require_window "$TOCKBELL_TITLE" 20; then
    local shown=$EPOCHREALTIME
    check "after the zone file was $1, the notification comes at $AT in the new zone" \
      test "${shown%[.,]*}" -ge "$AT_S"
    screenshot "notification-$2" >/dev/null
    wait_past "$AT_S"
    press_key "$WINDOW_ID" BackSpace
    check "the icon returns after the notification" wait_for_tray_icon "$TOCKBELL_PID" 10
  fi
  stop_tockbell
}

# start_resident_in_utc: the program resident in the tray, with time to spare before AT_S.
start_resident_in_utc() {
  assert_eq "+0000" "$(date +%z)" "the namespace's zone is UTC before the change"
  start_tockbell
  check "resident in UTC" wait_for_tray_icon "$TOCKBELL_PID" 15
  (($(date +%s) < AT_S - 1)) || abort "the program took too long to start; no time left to change the zone"
}

create_default_store

# 1. The zone file is written over in place.
schedule_in_kathmandu 8
start_resident_in_utc
cp -- "$ZONES/Asia/Kathmandu" /etc/localtime
assert_eq "+0545" "$(date +%z)" "the namespace's zone is Kathmandu after the copy"
expect_notification_at_new_zone "written over" copied

# 2. The link /etc/localtime is replaced by one to another zone, in one rename. /etc gets a
# layer of its own for this, in memory.
cp -- "$E2E_HOME/utc" /etc/localtime
touch -d "1 minute ago" -- /etc/localtime
layers=$E2E_HOME/etc-layers
mkdir -p -- "$layers"
if mount -t tmpfs tmpfs "$layers" && mkdir -- "$layers/upper" "$layers/work" &&
  mount -t overlay overlay -o "lowerdir=/etc,upperdir=$layers/upper,workdir=$layers/work" /etc; then
  # The overlay holds its own reference to the layers; the folder can go with the test's home.
  umount -l -- "$layers"
  if [[ -L /etc/localtime ]]; then
    schedule_in_kathmandu 8
    start_resident_in_utc
    ln -s -- "$ZONES/Asia/Kathmandu" /etc/.localtime.new
    mv -T -- /etc/.localtime.new /etc/localtime
    assert_eq "+0545" "$(date +%z)" "the namespace's zone is Kathmandu after the new link"
    expect_notification_at_new_zone "replaced by a link to another zone" relinked
  else
    echo "note: /etc/localtime is no link here; the link case is left out"
  fi
else
  umount -l -- "$layers" 2>/dev/null || true
  echo "note: no overlay over /etc here; the link case is left out"
fi

e2e_finish
