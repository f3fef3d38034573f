#!/usr/bin/env bash
# In-place conversion of a corpus against the floor of any safe in-place
# rewrite (read, temporary file, rename; nothing converted), with and without
# the flushes that make it survive a power cut, one file at a time and on
# every processor. Two shapes: `tags FILE...` over the corpus as it is
# (nested folders), and `run --all` over the corpus flattened into one folder.
# The variants of one round run one after the other, the rounds repeat
# (ROUNDS, default 3), and each figure is the median of its rounds; every
# run starts from a fresh copy, with the writes of the copy settled.
# Usage: bench/pool_bench.sh CORPUS [WORKDIR]   (WORKDIR default: bench/out)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
corpus=$(cd "${1:?usage: pool_bench.sh CORPUS [WORKDIR]}" && pwd)
work=$(mkdir -p "${2:-$here/bench/out}" && cd "${2:-$here/bench/out}" && pwd)
rounds=${ROUNDS:-3}
cli="$here/build/zormin-cli"
floor="$here/build/replace_floor"
cmake --build "$here/build" --target zormin-cli replace_floor >/dev/null

# shellcheck source=bench/common.sh
. "$here/bench/common.sh"
SETTLE=${SETTLE:-1}

flat="$work/pool-flat"
flatten "$corpus" "$flat"
echo "corpus: $(find "$corpus" -type f | wc -l) files, $(du -sb "$corpus" | cut -f1) bytes; $(nproc) processors"
find "$corpus" -type f -exec cat {} + >/dev/null

# One timed step over a fresh copy: $1 the shape (tree or flat), the rest the command.
declare -A times
step() {
  local key=$1 shape=$2
  shift 2
  rm -rf "$work/pool-copy"
  if [ "$shape" = tree ]; then cp -r "$corpus" "$work/pool-copy"; else cp -r "$flat" "$work/pool-copy"; fi
  (cd "$work/pool-copy" && find . -type f | sed 's|^\./||' | sort >"$work/pool-names")
  settle
  local t0 t1
  t0=$(now)
  (cd "$work/pool-copy" && "$@" >/dev/null 2>&1) || true
  t1=$(now)
  times[$key]+="$(calc "$t1 - $t0") "
}
for ((i = 1; i <= rounds; i++)); do
  step floor-none tree sh -c "\"$floor\" none <\"$work/pool-names\""
  step floor-durable tree sh -c "\"$floor\" durable <\"$work/pool-names\""
  for jobs in 1 0; do
    j=(); [ "$jobs" = 1 ] && j=(--jobs 1)
    step "tags-sync-j$jobs" tree sh -c "tr '\n' '\0' <\"$work/pool-names\" | xargs -0 \"$cli\" tags --lower ${j[*]:-}"
    step "tags-nosync-j$jobs" tree sh -c "tr '\n' '\0' <\"$work/pool-names\" | xargs -0 \"$cli\" tags --lower --no-sync ${j[*]:-}"
    step "run-sync-j$jobs" flat "$cli" run --lower --all --type '*.*' --yes "${j[@]}" .
    step "run-nosync-j$jobs" flat "$cli" run --lower --all --type '*.*' --yes --no-sync "${j[@]}" .
  done
done
# The same durable runs while another program writes a large file to the
# same disk without syncing it: a flush of the whole file system would wait
# for its data, a flush of each file need not.
busy() {
  while :; do dd if=/dev/zero of="$work/pool-busy" bs=1M count=1500 status=none; done &
  writer=$!
  sleep 2
}
for ((i = 1; i <= rounds; i++)); do
  busy
  step floor-durable-busy tree sh -c "\"$floor\" durable <\"$work/pool-names\""
  step tags-sync-j0-busy tree sh -c "tr '\n' '\0' <\"$work/pool-names\" | xargs -0 \"$cli\" tags --lower"
  step run-sync-j0-busy flat "$cli" run --lower --all --type '*.*' --yes .
  kill "$writer"
  wait "$writer" 2>/dev/null || true
  rm -f "$work/pool-busy"
done
rm -rf "$work/pool-copy" "$work/pool-names"
declare -A med
for key in "${!times[@]}"; do med[$key]=$(tr ' ' '\n' <<<"${times[$key]}" | grep . | median); done
base=${med[floor-none]}
row() { printf '%-34s %6.3f s  %5.2fx floor   (%s)\n' "$1" "${med[$2]}" "$(calc "${med[$2]} / $base")" "${times[$2]% }"; }
echo "medians of $rounds rounds; floor = replace only, no flushing, one file at a time"
row "floor, no flushing" floor-none
row "floor, each file synced, side by side" floor-durable
row "tags --lower, durable, --jobs 1" tags-sync-j1
row "tags --lower, durable, default" tags-sync-j0
row "tags --lower --no-sync, --jobs 1" tags-nosync-j1
row "tags --lower --no-sync, default" tags-nosync-j0
row "run --all, durable, --jobs 1" run-sync-j1
row "run --all, durable, default" run-sync-j0
row "run --all --no-sync, --jobs 1" run-nosync-j1
row "run --all --no-sync, default" run-nosync-j0
echo "with a busy writer on the same disk:"
row "floor, each file synced, side by side" floor-durable-busy
row "tags --lower, durable, default" tags-sync-j0-busy
row "run --all, durable, default" run-sync-j0-busy
durable() { printf '%-34s %5.2fx\n' "$1" "$(calc "${med[$2]} / ${med[$3]}")"; }
echo "durable conversion against the durable floor:"
durable "tags, default" tags-sync-j0 floor-durable
durable "run, default" run-sync-j0 floor-durable
durable "tags, default, busy writer" tags-sync-j0-busy floor-durable-busy
durable "run, default, busy writer" run-sync-j0-busy floor-durable-busy
