#!/usr/bin/env bash
# The notification's sound from WAV files of 7 and 8 channels, as sox writes them (one without
# speaker positions, one with a 7.1 channel mask), on a private sound server with a null sink:
# a stream appears and what reaches the sink is not silence.
# Usage: bash sound_channels_test.sh PATH-OF-TOCKBELL
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname -- "$0")/lib.sh"
e2e_setup "$@"

start_sound_server "$E2E_ARTIFACTS/logs/pulseaudio.log" || abort "no private sound server"
create_default_store
sed -i "s/^PlaySound=.*/PlaySound=1/" "$(store_path)"

sink_inputs() { pactl list short sink-inputs 2>/dev/null | grep -c . || true; }
wait_for_sink_inputs() { # N TIMEOUT
  _deadline "$2"
  until (($(sink_inputs) == $1)); do
    _expired && return 1
    sleep 0.05
  done
}
source_outputs() { pactl list short source-outputs 2>/dev/null | grep -c . || true; }
file_size() { stat -c %s -- "$1" 2>/dev/null || echo 0; }
# wait_for_recorded FILE BYTES TIMEOUT: the recording has grown to that size.
wait_for_recorded() {
  _deadline "$3"
  until (($(file_size "$1") >= $2)); do
    _expired && return 1
    sleep 0.05
  done
}
BYTES_PER_SECOND=$((44100 * 2 * 2))

for channels in 7 8; do
  sound=$E2E_HOME/tone-$channels.wav
  sox -n -r 48000 -c "$channels" "$sound" synth 1 sine 440 gain -6 ||
    abort "sox could not make a $channels-channel file"
  sed -i "s|^SoundString=.*|SoundString=$sound|" "$(store_path)"

  recording=$E2E_ARTIFACTS/recording-$channels.wav
  parec -d tockbell_null.monitor --file-format=wav --format=s16le --rate=44100 --channels=2 \
    --latency-msec=20 \
    "$recording" &
  recorder=$!
  track_pid "$recorder"
  _deadline 10
  until (($(source_outputs) > 0)); do _expired && abort "the recorder did not start"; sleep 0.05; done
  # An idle null sink notices the recorder's latency only after a while; a suspend and resume
  # wakes it at once.
  pactl suspend-sink tockbell_null 1 && pactl suspend-sink tockbell_null 0

  recorded_before=$(file_size "$recording")
  start_tockbell /MES
  require_window "$TOCKBELL_TITLE"
  check "a $channels-channel file opens a stream on the sound server" wait_for_sink_inputs 1 10
  check "the $channels-channel stream ends when the sound is over" wait_for_sink_inputs 0 15
  # What the sink played reaches the recording as it goes on: two seconds more hold the sound.
  wait_for_recorded "$recording" $((recorded_before + 2 * BYTES_PER_SECOND)) 15 || true
  kill -INT "$recorder" 2>/dev/null || true
  wait_for_exit "$recorder" 5 || true
  peak=$(sox "$recording" -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }')
  check "the recording of the $channels-channel file is not silent (peak ${peak:-none})" \
    awk -v p="${peak:-0}" 'BEGIN { exit !(p > 0.1) }'

  press_key "$WINDOW_ID" BackSpace
  check "the icon comes after the notification" wait_for_tray_icon "$TOCKBELL_PID" 10
  stop_tockbell
done

e2e_finish
