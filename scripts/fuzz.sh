#!/usr/bin/env bash
# Runs the fuzz targets for as long as one asks, one after another:
#   scripts/fuzz.sh [SECONDS [TARGET...]]
# SECONDS for each target (default 600); TARGET is scan, blocks, settings,
# cli or links (default: all five). Builds build-asan/ first. The corpus each run grows
# is kept in build-asan/fuzz/corpus/TARGET; an input that breaks a property
# or crashes is written to build-asan/fuzz/findings/ and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
# Every path handed to a target is absolute: a target may change its working
# directory while it runs.
root=$PWD
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(scan blocks settings cli links)
scripts/build-asan.sh
findings=$root/build-asan/fuzz/findings
mkdir -p "$findings"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1
for target in "${targets[@]}"; do
  case "$target" in
    scan|blocks) dict=(-dict="$root/fuzz/text.dict"); seeds=$root/fuzz/seeds/scan ;;
    settings) dict=(); seeds=$root/fuzz/seeds/settings ;;
    cli) dict=(-dict="$root/fuzz/cli.dict"); seeds=$root/fuzz/seeds/cli ;;
    links) dict=(-dict="$root/fuzz/links.dict"); seeds=$root/fuzz/seeds/links ;;
    *) echo "fuzz.sh: unknown target '$target' (scan, blocks, settings, cli, links)" >&2; exit 2 ;;
  esac
  corpus=$root/build-asan/fuzz/corpus/$target
  mkdir -p "$corpus"
  echo "== $target for $seconds s"
  "$root/build-asan/fuzz/zormin_fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$findings/$target-" "${dict[@]}" "$corpus" "$seeds"
done
