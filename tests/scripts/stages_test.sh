#!/usr/bin/env bash
# The stages of scripts/test end at their first failing step, and the run fails with them: a
# tree that does not compile must never pass. Runs in seconds on a scratch CMake project.
set -uo pipefail
root=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/scripts/lib/build.sh"
source "$root/scripts/lib/stages.sh"

scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
failures=0

expect() { # expect DESCRIPTION EXPECTED ACTUAL
  if [[ $2 == "$3" ]]; then
    echo "ok: $1"
  else
    echo "FAIL: $1: expected [$2], got [$3]"
    ((++failures))
  fi
}

# Each case runs the functions in a subshell of its own, as scripts/test does, and prints what
# the stages counted and the summary's status.
in_a_run() {
  (
    "$@" >"$scratch/log" 2>&1
    stages_summary >>"$scratch/log" 2>&1
    echo "$stages_passed passed, $stages_failed failed, summary $?"
  )
}

steps_then_marker() {
  false
  touch "$scratch/after-the-failure"
}
expect "a failing first step fails its stage and nothing after it runs" \
  "0 passed, 1 failed, summary 1" "$(in_a_run run_stage one "first fails" steps_then_marker)"
expect "the step after the failure did not run" "no" \
  "$([[ -e $scratch/after-the-failure ]] && echo yes || echo no)"

two_stages() {
  run_stage good "passes" true
  run_stage bad "fails" false
  run_stage later "still runs" true
}
expect "a failed stage fails the run and the later stages still run" \
  "2 passed, 1 failed, summary 1" "$(in_a_run two_stages)"
expect "a run with no stage at all does not pass" "0 passed, 0 failed, summary 1" \
  "$(in_a_run true)"

tests_ran() { grep -q "Scratch.Passes" "$scratch/log"; }

# The main stage on a project whose one test passes, then after its source is broken: the
# binary of the earlier build is still there, and the stage must fail all the same. Like the
# real one, the project has a format check (here it fails while a file "drift" exists) and
# turns warnings into errors when asked to.
tockbell_install_deps() { :; }
TOCKBELL_ROOT=$scratch/project
TOCKBELL_BUILD=$scratch/project-build
mkdir -p -- "$TOCKBELL_ROOT"
cat >"$TOCKBELL_ROOT/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(scratch CXX)
option(TOCKBELL_WERROR "" OFF)
add_compile_options(-Wall)
if(TOCKBELL_WERROR)
  add_compile_options(-Werror)
endif()
add_custom_target(format-check COMMAND test ! -e ${CMAKE_SOURCE_DIR}/drift)
enable_testing()
add_executable(passes passes.cpp)
add_test(NAME Scratch.Passes COMMAND passes)
CMAKE
echo 'int main() { return 0; }' >"$TOCKBELL_ROOT/passes.cpp"
expect "the main stage passes on a sound tree" "1 passed, 0 failed, summary 0" \
  "$(in_a_run run_stage main "sound tree" main_stage)"
expect "a filter that selects no test fails the main stage" "0 passed, 1 failed, summary 1" \
  "$(in_a_run run_stage main "no test selected" main_stage -R NoSuchTest)"
touch "$TOCKBELL_ROOT/drift"
expect "a file that drifts from the format fails the main stage" "0 passed, 1 failed, summary 1" \
  "$(in_a_run run_stage main "format drift" main_stage)"
tests_ran && {
  echo "FAIL: the tests ran after the format check failed"
  ((++failures))
}
rm -- "$TOCKBELL_ROOT/drift"
echo 'int main() { int unused; return 0; }' >"$TOCKBELL_ROOT/passes.cpp"
expect "a warning fails the main stage" "0 passed, 1 failed, summary 1" \
  "$(in_a_run run_stage main "a warning" main_stage)"
tests_ran && {
  echo "FAIL: the tests ran after a warning"
  ((++failures))
}
echo 'int main() { return 0; }' >"$TOCKBELL_ROOT/passes.cpp"
echo 'this is not C++;' >>"$TOCKBELL_ROOT/passes.cpp"
expect "a tree that does not compile fails the main stage" "0 passed, 1 failed, summary 1" \
  "$(in_a_run run_stage main "broken tree" main_stage)"
tests_ran && {
  echo "FAIL: the tests ran after the build failed"
  ((++failures))
}

((failures == 0)) || cat -- "$scratch/log"
exit $((failures > 0))
