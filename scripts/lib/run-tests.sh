# Stages of ./run-tests. Each stage records one summary line; a stage that
# cannot configure or build counts as one failure so the total never reads
# clean when something did not run.

if [[ ${CI:-} == true ]]; then
  JOBS=${JOBS:-$(nproc)}
else
  JOBS=${JOBS:-$(( $(nproc) < 4 ? $(nproc) : 4 ))}
fi
FUZZ_SECONDS=${FUZZ_SECONDS:-20}
TEST_TIMEOUT=${TEST_TIMEOUT:-300}

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The font libraries' own races (Pango's font worker, fontconfig, glib)
# are suppressed by library name; nothing of ours is.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/kit/interface/tsan.supp}
# What the tsan stage runs: every thread of ours (the messaging kit, the
# interface kit's window and pulse threads, the front end, the player and
# its MPD and MPRIS threads, the remote), not the end-to-end suite.
TSAN_LABELS=${TSAN_LABELS:-^(messaging|interface|xvfb|frontend|player|mpd|mpris|remote|lirc)$}

summary=()
skips=()
total_passed=0
total_failed=0
total_skipped=0

record() {  # stage passed failed skipped [note]
  total_passed=$((total_passed + $2))
  total_failed=$((total_failed + $3))
  total_skipped=$((total_skipped + $4))
  summary+=("$(printf '%-7s %4d passed, %4d failed, %4d skipped  %s' "$1:" "$2" "$3" "$4" "${5:-}")")
}

banner() { printf '\n===== %s =====\n' "$*"; }

configure_and_build() {  # dir cmake-args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >"$dir/configure.log" 2>&1 \
    || { cat "$dir/configure.log"; echo "configure failed (log: $dir/configure.log)"; return 1; }
  cmake --build "$dir" -j "$JOBS" || { echo "build failed in $dir"; return 1; }
}

# ThreadSanitizer cannot map its shadow memory with the widest address-space
# randomisation some kernels use; running without randomisation avoids that.
no_aslr_prefix() {
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    echo setarch "$(uname -m)" -R
  fi
}

run_stage() {  # name dir cmake-args...
  local name=$1 dir=$2; shift 2
  banner "$name build ($dir)"
  mkdir -p "$dir"
  if ! configure_and_build "$dir" "$@"; then
    record "$name" 0 1 0 "(did not build)"
    return
  fi
  local labels=() prefix=()
  if [[ $name == tsan ]]; then
    labels=(-L "$TSAN_LABELS")
    read -ra prefix <<<"$(no_aslr_prefix)"
  fi
  banner "$name tests"
  "${prefix[@]}" ctest --test-dir "$dir" --output-on-failure --timeout "$TEST_TIMEOUT" \
    -j "$JOBS" "${labels[@]}" 2>&1 | tee "$dir/ctest.log"
  count_results "$name" "$dir/ctest.log" "$dir/Testing/Temporary/LastTest.log"
}

# ctest counts a skipped test among the passed ones in its summary line;
# the skipped are those it lists as not run. A skip's reason is the line
# after gtest's "Skipped" in the test's output, or a script's "SKIP:" line.
count_results() {  # stage ctest-log last-test-log
  local name=$1 log=$2 details=$3 line
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  if [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    local failed=${BASH_REMATCH[1]} all=${BASH_REMATCH[2]} test skipped=0 reason
    while IFS= read -r test; do
      skipped=$((skipped + 1))
      reason=$(skip_reason "$test" "$details")
      skips+=("$(printf '%-7s %s: %s' "$name:" "$test" "${reason:-no reason given}")")
    done < <(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (\(Skipped\|Disabled\))$/\1/p' "$log")
    record "$name" $((all - failed - skipped)) "$failed" "$skipped"
  elif grep -q 'No tests were found' "$log"; then
    record "$name" 0 0 0 "(no tests yet)"
  else
    record "$name" 0 1 0 "(ctest gave no summary)"
  fi
}

skip_reason() {  # test last-test-log
  [[ -f $2 ]] || return 0
  awk -v test="$1" '
    $0 ~ /^[0-9]+\/[0-9]+ Testing: / { inside = (substr($0, index($0, ": ") + 2) == test) }
    inside && after { print; exit }
    inside && /: Skipped$/ { after = 1 }
    inside && /SKIP: / { sub(/.*SKIP: /, ""); print; exit }
  ' "$2"
}

# A fuzzer is any program in the build that defines libFuzzer's entry point.
# Its seed corpus lives beside its source: fuzz/AREA/corpus/TARGET, else
# fuzz/AREA/corpus, where AREA is the folder whose CMakeLists.txt names it.
# Fuzzers run on a copy so the tree stays clean.
seed_corpus_for() {  # target
  local cm area d
  for cm in fuzz/*/CMakeLists.txt; do
    grep -qw -- "$1" "$cm" || continue
    area=$(dirname "$cm")
    for d in "$area/corpus/$1" "$area/corpus" "$area/seeds/$1" "$area/seeds"; do
      [[ -d $d ]] && { echo "$d"; return; }
    done
  done
}

fuzzers_in() {  # dir
  local bin
  for bin in "$1"/bin/*; do
    [[ -f $bin && -x $bin ]] && grep -q LLVMFuzzerTestOneInput "$bin" && echo "$bin"
  done
}

run_fuzz_stage() {  # dir cmake-args...
  local dir=$1; shift
  if ! compgen -G 'fuzz/*/CMakeLists.txt' >/dev/null; then
    record fuzz 0 0 0 "(no fuzzers yet)"
    return
  fi
  banner "fuzz build ($dir)"
  mkdir -p "$dir"
  if ! CC=clang CXX=clang++ configure_and_build "$dir" -DQUORVANT_FUZZ=ON \
      -DQUORVANT_TESTS=OFF -DQUORVANT_BENCH=OFF "$@"; then
    record fuzz 0 1 0 "(did not build)"
    return
  fi
  local passed=0 failed=0 bin target seeds work running=0
  local -a bins=()
  mkdir -p "$dir/artifacts"
  mapfile -t bins < <(fuzzers_in "$dir")
  # Each fuzzer runs on one core, so JOBS of them run side by side; each
  # writes its own log and exit status, reported in order once all are done.
  for bin in "${bins[@]}"; do
    target=$(basename "$bin")
    seeds=$(seed_corpus_for "$target")
    work="$dir/corpus-run/$target"
    rm -rf "$work" "$dir/$target.status"; mkdir -p "$work"
    [[ -n $seeds ]] && cp -r "$seeds"/. "$work"/
    echo "fuzz $target for ${FUZZ_SECONDS}s (seeds: ${seeds:-none})"
    ( "$bin" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$dir/artifacts/$target-" "$work" \
        >"$dir/$target.log" 2>&1
      echo $? >"$dir/$target.status" ) &
    running=$((running + 1))
    if ((running >= JOBS)); then
      wait -n
      running=$((running - 1))
    fi
  done
  wait
  for bin in "${bins[@]}"; do
    target=$(basename "$bin")
    banner "fuzz $target"
    if [[ $(cat "$dir/$target.status" 2>/dev/null) == 0 ]]; then
      passed=$((passed + 1)); tail -n 12 "$dir/$target.log"
    else
      failed=$((failed + 1)); tail -n 60 "$dir/$target.log"
      echo "fuzzer $target failed; artifacts in $dir/artifacts"
    fi
  done
  record fuzz "$passed" "$failed" 0 "(fuzzers, ${FUZZ_SECONDS}s each)"
}

# The guest stage: the programs of the normal build, run inside a qemu
# guest with the kernel's own display and CEC drivers (tests/vm/). Each
# check prints a PASS:, FAIL: or SKIP: line; a guest that cannot be built
# here (no qemu, no archive) is one named skip.
run_vm_stage() {  # dir cmake-args...
  local dir=$1; shift
  banner "vm build ($dir)"
  mkdir -p "$dir"
  if ! configure_and_build "$dir" "$@"; then
    record vm 0 1 0 "(did not build)"
    return
  fi
  banner "vm guest"
  local guest status log=$dir/vm.log
  guest=$(tests/vm/build-guest "$dir/bin")
  status=$?
  if ((status == 77)); then
    skips+=("$(printf '%-7s %s' vm: "${guest#SKIP: }")")
    record vm 0 0 1 "(no guest)"
    return
  elif ((status != 0)); then
    record vm 0 1 0 "(the guest did not build)"
    return
  fi
  banner "vm checks"
  tests/vm/run-checks --bin "$dir/bin" --guest "$guest" --work "$dir/vm" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  local passed failed skipped line
  passed=$(grep -c '^PASS: ' "$log")
  failed=$(grep -c '^FAIL: ' "$log")
  skipped=$(grep -c '^SKIP: ' "$log")
  while IFS= read -r line; do
    skips+=("$(printf '%-7s %s' vm: "${line#SKIP: }")")
  done < <(grep '^SKIP: ' "$log")
  # A run that ended without a line for its checks (the guest hung, the
  # driver crashed) must not read clean.
  if ((status != 0 && failed == 0)) || ((passed + failed + skipped == 0)); then
    failed=$((failed + 1))
  fi
  record vm "$passed" "$failed" "$skipped" "(checks in a qemu guest)"
}

print_summary() {
  banner summary
  printf '%s\n' "${summary[@]}"
  if ((${#skips[@]})); then
    echo "skipped:"
    printf '  %s\n' "${skips[@]}"
  fi
  echo "total: $total_passed passed, $total_failed failed, $total_skipped skipped"
  ((total_failed == 0))
}
