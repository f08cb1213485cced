# shellcheck shell=bash
# The unit and widget tests under AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan/.
# Sourced by scripts/test; needs build.sh (TOCKBELL_ROOT) first.

TOCKBELL_ASAN_BUILD=$TOCKBELL_ROOT/build-asan
TOCKBELL_LSAN_SUPPRESSIONS=$TOCKBELL_ROOT/tests/sanitizer-suppressions/lsan.supp
TOCKBELL_SANITIZER_REPORT='runtime error: |ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer)'

# The options of both sanitizer stages. With a folder, ASan and LSan reports go to files there
# (a prefix, the program's name and its pid), so that one from a child process is seen too;
# UBSan (GCC's) writes to stderr whatever log_path says, which the test log keeps.
tockbell_sanitizer_env() {
  local reports=${1:-} asan_log=""
  [[ -z $reports ]] || asan_log=":log_path=$reports/asan:log_exe_name=1"
  export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1$asan_log"
  export LSAN_OPTIONS="suppressions=$TOCKBELL_LSAN_SUPPRESSIONS:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  if [[ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]]; then
    export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
  fi
}

# Prints every sanitizer report in the files under DIR and in the output of every test, passed
# or not, that ctest kept in LOG; fails when there is one.
tockbell_sanitizer_reports() {
  local dir=$1 log=$2 report found=0
  for report in "$dir"/*; do
    [[ -f $report ]] || continue
    found=1
    echo "---- sanitizer report ${report##*/}"
    cat -- "$report"
  done
  if [[ -f $log ]] && grep -q -E "$TOCKBELL_SANITIZER_REPORT" -- "$log"; then
    found=1
    echo "---- sanitizer reports in the output of the tests ($log)"
    grep -n -E -A12 "$TOCKBELL_SANITIZER_REPORT" -- "$log"
  fi
  ((found == 0))
}

tockbell_sanitize_stage() {
  local reports=$TOCKBELL_ASAN_BUILD/sanitizer-reports status=0
  local log=$TOCKBELL_ASAN_BUILD/Testing/Temporary/LastTest.log
  cmake -S "$TOCKBELL_ROOT" -B "$TOCKBELL_ASAN_BUILD" -DCMAKE_BUILD_TYPE=Debug \
    -DTOCKBELL_SANITIZE=ON -DTOCKBELL_BUILD_TESTS=ON -DTOCKBELL_BUILD_BENCH=OFF \
    -DTOCKBELL_WERROR=ON || return
  cmake --build "$TOCKBELL_ASAN_BUILD" -j"${TOCKBELL_JOBS:-$(nproc)}" || return

  rm -rf -- "$reports" "$log"
  mkdir -p -- "$reports"
  (
    tockbell_sanitizer_env "$reports"
    ctest --test-dir "$TOCKBELL_ASAN_BUILD" -LE e2e --no-tests=error --output-on-failure -j"${TOCKBELL_JOBS:-$(nproc)}"
  ) || status=$?
  if ! tockbell_sanitizer_reports "$reports" "$log"; then
    echo "sanitize: the reports above fail the stage" >&2
    status=1
  fi
  return "$status"
}
