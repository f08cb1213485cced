# shellcheck shell=bash
# Configuring and building the project in Release into build/. Sourced by scripts/run and scripts/test.

TOCKBELL_ROOT=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/../.." && pwd)
# TOCKBELL_BUILD_DIR picks another build folder, e.g. for a second configuration.
TOCKBELL_BUILD=${TOCKBELL_BUILD_DIR:-$TOCKBELL_ROOT/build}
TOCKBELL_BIN=$TOCKBELL_BUILD/src/tockbell

# The arguments go to cmake and stay in the build folder's cache (scripts/test passes
# -DTOCKBELL_WERROR=ON).
tockbell_configure() {
  cmake -S "$TOCKBELL_ROOT" -B "$TOCKBELL_BUILD" -DCMAKE_BUILD_TYPE=Release "$@"
}

tockbell_compile() {
  cmake --build "$TOCKBELL_BUILD" -j"${TOCKBELL_JOBS:-$(nproc)}"
}

tockbell_build() {
  tockbell_configure "$@" || return
  tockbell_compile
}

# Fails when a C++ file drifts from .clang-format (the format-check target; needs a configured
# build folder).
tockbell_format_check() {
  cmake --build "$TOCKBELL_BUILD" --target format-check && return
  echo "format: the files above drift from .clang-format;" \
    "cmake --build $TOCKBELL_BUILD --target format rewrites them" >&2
  return 1
}
