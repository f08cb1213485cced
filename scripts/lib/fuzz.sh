# shellcheck shell=bash
# The libFuzzer targets of fuzz/, built with clang in build-fuzz/ and each run for a bounded time.
# Sourced by scripts/test; needs build.sh and sanitize.sh first.
#
# TOCKBELL_FUZZ_SECONDS sets each target's time (default 30).

TOCKBELL_FUZZ_BUILD=$TOCKBELL_ROOT/build-fuzz
# Target and its seed corpora (relative to the repository).
TOCKBELL_FUZZ_TARGETS=(
  "ini_fuzz fuzz/corpus fuzz/corpus-edits"
  "load_fuzz fuzz/corpus"
)

# Runs one target; fails on a crash, a per-input timeout, a leak, a sanitizer report or an
# input that breaks a checked property. Prints libFuzzer's final numbers either way.
tockbell_fuzz_run() {
  local target=$1
  shift
  local seconds=${TOCKBELL_FUZZ_SECONDS:-30} dir=$TOCKBELL_FUZZ_BUILD/run/$target status=0 seed tmp
  local -a seeds=()
  for seed in "$@"; do seeds+=("$TOCKBELL_ROOT/$seed"); done

  # A fresh working corpus each time: the same seeds and -seed give much the same run.
  rm -rf -- "$dir"
  mkdir -p -- "$dir/corpus" "$dir/artifacts"
  # Each store commit syncs to disk; in memory the load target runs several times faster.
  tmp=$(mktemp -d /dev/shm/tockbell-fuzz.XXXXXX 2>/dev/null) || tmp=$(mktemp -d)
  echo "fuzz: $target for ${seconds}s (log: $dir/fuzz.log)"
  (
    # Reports stay on stderr, beside libFuzzer's own account of the input.
    tockbell_sanitizer_env
    export TMPDIR=$tmp
    timeout --kill-after=10 "$((seconds + 120))" \
      "$TOCKBELL_FUZZ_BUILD/fuzz/$target" -seed=1 -max_total_time="$seconds" -timeout=5 \
      -rss_limit_mb=2048 -detect_leaks=1 -print_final_stats=1 \
      -artifact_prefix="$dir/artifacts/" "$dir/corpus" "${seeds[@]}"
  ) >"$dir/fuzz.log" 2>&1 || status=$?
  rm -rf -- "$tmp"

  if ((status == 0)) && [[ -n $(ls -A -- "$dir/artifacts") ]]; then status=1; fi
  if ((status != 0)); then
    echo "fuzz: $target FAILED (exit status $status); the end of its log:"
    grep -v -e '^#[0-9]' -e '^INFO: ' -- "$dir/fuzz.log" | tail -n 80
    echo "fuzz: inputs kept in $dir/artifacts/: $(ls -A -- "$dir/artifacts" | tr '\n' ' ')"
  fi
  grep -e '^#[0-9]*[[:space:]]*DONE' -e '^stat::number_of_executed_units' \
    -e '^stat::peak_rss_mb' -- "$dir/fuzz.log" | sed "s/^/fuzz: $target: /"
  return "$status"
}

tockbell_fuzz_stage() {
  local entry status=0
  local -a fields targets=()
  for entry in "${TOCKBELL_FUZZ_TARGETS[@]}"; do targets+=("${entry%% *}"); done
  cmake -S "$TOCKBELL_ROOT" -B "$TOCKBELL_FUZZ_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DTOCKBELL_FUZZ=ON -DTOCKBELL_BUILD_TESTS=OFF \
    -DTOCKBELL_BUILD_BENCH=OFF -DTOCKBELL_WERROR=ON || return
  cmake --build "$TOCKBELL_FUZZ_BUILD" -j"${TOCKBELL_JOBS:-$(nproc)}" --target "${targets[@]}" || return
  for entry in "${TOCKBELL_FUZZ_TARGETS[@]}"; do
    read -r -a fields <<<"$entry"
    tockbell_fuzz_run "${fields[@]}" || status=1
  done
  return "$status"
}
