# shellcheck shell=bash
# Configuring and building the project in Release into build/. Sourced by scripts/run and scripts/test.

TOCKBELL_ROOT=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/../.." && pwd)
# TOCKBELL_BUILD_DIR picks another build folder, e.g. for a second configuration.
TOCKBELL_BUILD=${TOCKBELL_BUILD_DIR:-$TOCKBELL_ROOT/build}
TOCKBELL_BIN=$TOCKBELL_BUILD/src/tockbell

tockbell_build() {
  cmake -S "$TOCKBELL_ROOT" -B "$TOCKBELL_BUILD" -DCMAKE_BUILD_TYPE=Release || return
  cmake --build "$TOCKBELL_BUILD" -j"${TOCKBELL_JOBS:-$(nproc)}"
}
