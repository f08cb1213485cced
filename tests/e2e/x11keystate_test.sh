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

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Starts a private Xvfb and sets xvfb_pid and display. Xvfb writes the display number it picked
# to fd 3 once it accepts connections.
start_xvfb() {
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$work/display" \
        2>"$work/xvfb.log" &
    xvfb_pid=$!
    display=
    for _ in $(seq 1 300); do
        if [[ -s $work/display ]]; then
            display=$(head -n 1 "$work/display")
            [[ -n $display ]] && return 0
        fi
        if ! kill -0 "$xvfb_pid" 2>/dev/null; then
            echo "FAIL: Xvfb did not start:" >&2
            cat "$work/xvfb.log" >&2
            exit 1
        fi
        sleep 0.1
    done
    echo "FAIL: Xvfb did not report a display" >&2
    exit 1
}

stop_xvfb() {
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
}

start_xvfb
echo "Xvfb on :$display"
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$test_binary" --gtest_filter='X11KeyStateX.*' \
    --gtest_color=no
stop_xvfb

# This case kills the server under the running test, so it gets a server of its own.
start_xvfb
echo "Xvfb on :$display, to be killed by the test"
DISPLAY=":$display" QT_QPA_PLATFORM=xcb TOCKBELL_KILL_XSERVER_PID=$xvfb_pid "$test_binary" \
    --gtest_filter='X11KeyStateServerGone.*' --gtest_color=no | tee "$work/gone.log"
if ! grep -q '^\[  PASSED  \] 1 test' "$work/gone.log"; then
    echo "FAIL: the server-gone case did not run and pass" >&2
    exit 1
fi
stop_xvfb
