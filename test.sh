#!/usr/bin/env bash
# Installs the test bench where missing (scripts/install-deps.sh with no
# option: the programs' packages and the tests'), builds, and runs every
# test: first in build/, then
# again under AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/
# (clang), where a short run of each fuzz target follows, and the command
# line and its tests under ThreadSanitizer in build-tsan/.
# ctest runs as many tests at a time as there are processors, those that
# must run alone (tests/CMakeLists.txt) alone. The fault sweep, the longest
# of them, runs last and shows how far it is. At the end (or at a failure)
# the time each phase took is printed.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 1)

names=() seconds=()
phase= phase_start=0
# Starts the phase named $1, ending the one in hand.
begin() {
  end_phase
  phase=$1
  phase_start=$SECONDS
}
end_phase() {
  [ -n "$phase" ] || return 0
  names+=("$phase")
  seconds+=($((SECONDS - phase_start)))
  phase=
}
report() {
  local status=$?
  [ "$status" = 0 ] || [ -z "$phase" ] || phase="$phase (failed)"
  end_phase
  echo
  echo "Time of each phase ($jobs processors, load $(cut -d' ' -f1-3 /proc/loadavg) now):"
  local i total=0
  for i in "${!names[@]}"; do
    printf '  %-42s %3d min %02d s\n' "${names[$i]}" $((seconds[i] / 60)) $((seconds[i] % 60))
    total=$((total + seconds[i]))
  done
  printf '  %-42s %3d min %02d s\n' "all" $((total / 60)) $((total % 60))
  exit "$status"
}
trap report EXIT

run_tests() {
  (cd "$1" && shift && ctest --output-on-failure --timeout 600 -j "$jobs" "$@")
}

begin "installing the test bench"
scripts/install-deps.sh
begin "building build/"
scripts/build.sh --tests
begin "tests in build/"
run_tests build --exclude-regex '^fault_sweep$'
begin "building build-asan/"
scripts/build-asan.sh
begin "tests in build-asan/, fuzz targets"
run_tests build-asan
begin "building build-tsan/"
scripts/build-tsan.sh
begin "tests in build-tsan/"
run_tests build-tsan
begin "the fault sweep"
echo "The fault sweep (a few minutes; a line about every 5% of its runs):"
(cd build && ctest --output-on-failure --verbose --tests-regex '^fault_sweep$' |
  sed -u -n '/^[0-9]*: Test \(command\|timeout\)\|^[0-9]*: Working Directory/d; s/^[0-9]*: //p; /^[0-9]*% tests passed/p')
