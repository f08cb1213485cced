#!/usr/bin/env bash
# Runs the X cases of x11keystate_test against a private Xvfb, pressing keys with xdotool.
# Usage: x11keystate_test.sh [path of the tockbell binary]
# The gtest binary is found next to the build's tests folder, or given by X11KEYSTATE_TEST.
set -euo pipefail

if [[ -n "${X11KEYSTATE_TEST:-}" ]]; then
    test_binary=$X11KEYSTATE_TEST
elif [[ $# -ge 1 ]]; then
    test_binary="$(dirname "$1")/../tests/x11keystate_test"
else
    echo "usage: $0 <tockbell binary>, or set X11KEYSTATE_TEST" >&2
    exit 2
fi

for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (Debian packages: xvfb, xdotool)"
        exit 0
    fi
done
if [[ ! -x $test_binary ]]; then
    echo "FAIL: $test_binary is missing; build the x11keystate_test target" >&2
    exit 1
fi

XSESSION_SCREEN=800x600x24
# shellcheck source=../../scripts/lib/xsession.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/xsession.sh"

work=$(mktemp -d)
cleanup() {
    stop_started
    rm -rf "$work"
}
trap cleanup EXIT

# Sets xvfb_pid and display for a server of its own.
start_private_xvfb() {
    start_xvfb "$work/xvfb.log" || { cat "$work/xvfb.log" >&2; exit 1; }
    xvfb_pid=${XSESSION_PIDS[-1]}
    display=${DISPLAY#:}
}

start_private_xvfb
echo "Xvfb on :$display"
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$test_binary" --gtest_filter='X11KeyStateX.*' \
    --gtest_color=no
stop_started

# This case kills the server under the running test, so it gets a server of its own.
start_private_xvfb
echo "Xvfb on :$display, to be killed by the test"
DISPLAY=":$display" QT_QPA_PLATFORM=xcb TOCKBELL_KILL_XSERVER_PID=$xvfb_pid "$test_binary" \
    --gtest_filter='X11KeyStateServerGone.*' --gtest_color=no | tee "$work/gone.log"
if ! grep -q '^\[  PASSED  \] 1 test' "$work/gone.log"; then
    echo "FAIL: the server-gone case did not run and pass" >&2
    exit 1
fi
stop_started
