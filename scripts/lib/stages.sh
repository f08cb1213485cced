# shellcheck shell=bash
# The stages of scripts/test: each runs its steps in a subshell, a failing step ends its stage
# (and only its stage), and the summary counts them. Sourced by scripts/test and by the test of
# these functions (tests/scripts/stages_test.sh).

stage_lines=()
stages_passed=0
stages_failed=0
stages_skipped=0

banner() {
  printf '\n%s\n== %s\n%s\n' "$(printf '=%.0s' {1..78})" "$1" "$(printf '=%.0s' {1..78})"
}

# run_stage NAME TITLE COMMAND...: COMMAND runs in a subshell with errexit. The subshell must
# not stand on the left of || or && (nor in an if): bash ignores errexit there, so a failed
# step would go on to the next. The stage functions below also end at their first failure on
# their own, whatever the caller does.
run_stage() {
  local name=$1 title=$2 start=$SECONDS status result
  shift 2
  banner "$name: $title"
  (
    set -e
    "$@"
  )
  status=$?
  if ((status == 0)); then
    result=passed
    ((++stages_passed))
  else
    result="FAILED (exit status $status)"
    ((++stages_failed))
  fi
  stage_lines+=("$(printf '%-10s %-28s %5ds' "$name" "$result" $((SECONDS - start)))")
  echo "== $name: $result after $((SECONDS - start))s"
  return 0
}

skip_stage() {
  stage_lines+=("$(printf '%-10s %-28s' "$1" "skipped (TOCKBELL_QUICK=1)")")
  ((++stages_skipped))
}

# Prints the summary; fails when any stage failed.
stages_summary() {
  local summary
  banner "summary"
  ((${#stage_lines[@]} == 0)) || printf '%s\n' "${stage_lines[@]}"
  summary="stages: $stages_passed passed, $stages_failed failed"
  ((stages_skipped == 0)) || summary+=", $stages_skipped skipped"
  echo "$summary"
  ((stages_failed == 0 && stages_passed > 0))
}

# The format check, the Release build with warnings as errors, and every test; the arguments go
# to ctest. A run that selects no test fails: a filter that matches nothing proves nothing.
main_stage() {
  tockbell_install_deps || return
  tockbell_configure -DTOCKBELL_WERROR=ON || return
  tockbell_format_check || return
  tockbell_compile || return
  ctest --test-dir "$TOCKBELL_BUILD" --output-on-failure --no-tests=error -j"${TOCKBELL_JOBS:-$(nproc)}" "$@"
}
