#!/usr/bin/env bash
# Benchmark of the commands over a tree (--recursive). Prints, for a tree of
# FOLDERS folders of one page each (default 3,000, in groups of 100), and for
# one of 1,000 folders of 4 pages each:
#  - the median time of `zormin-cli run --lower --all -r`, durable and with
#    --no-sync, each round on a fresh copy of the tree with the writes of the
#    copy settled; with OTHER (another build's zormin-cli) the two take turns
#    in each round, so that both meet the same load;
#  - the system calls a page of that run makes (strace -c -f), durable;
#  - the peak memory (maximum resident set) of `run -r --no-sync` and of
#    `list -r` over a tree of 10,000 such folders.
# Usage: bench/tree_bench.sh [OTHER [WORKDIR]]   (WORKDIR default: bench/out;
# ROUNDS, default 3; FOLDERS; SETTLE, the pause after a sync, default 3 s)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
other=${1:-}
work=$(mkdir -p "${2:-$here/bench/out}" && cd "${2:-$here/bench/out}" && pwd)
cli="$here/build/zormin-cli"
rounds=${ROUNDS:-3}
folders=${FOLDERS:-3000}
# shellcheck source=bench/common.sh
. "$here/bench/common.sh"
[ -x "$cli" ] || { echo "tree_bench.sh: build $cli first (scripts/build.sh)" >&2; exit 1; }

# A tree of $2 folders of $3 pages each, in groups of 100, made once in $1.
make_tree() {
  local i j
  [ -d "$1" ] && return
  mkdir -p "$1.part"
  for ((i = 0; i < $2; i++)); do
    mkdir -p "$1.part/g$((i / 100))/d$i"
    for ((j = 0; j < ${3:-1}; j++)); do
      printf '<HTML>\n<BODY CLASS=a>page %d</BODY>\n</HTML>\n' "$i" >"$1.part/g$((i / 100))/d$i/p$j.htm"
    done
  done
  mv "$1.part" "$1"
}

# Times one run of "$@" over a fresh copy of the tree $tree; prints the seconds.
timed_run() {
  rm -rf "$work/tree-copy"
  cp -a "$tree" "$work/tree-copy"
  settle
  local t0 t1
  t0=$(now)
  "$@" "$work/tree-copy" >/dev/null 2>"$work/tree-run.log" || { cat "$work/tree-run.log" >&2; exit 1; }
  t1=$(now)
  calc "$t1 - $t0"
}

# The median times of the runs over the tree $tree, described by $1.
time_runs() {
  local i sync build program
  local -A times
  for ((i = 1; i <= rounds; i++)); do
    for sync in durable no-sync; do
      flags=(run --lower --all -r)
      [ "$sync" = no-sync ] && flags+=(--no-sync)
      for build in this ${other:+other}; do
        program=$cli
        [ "$build" = other ] && program=$other
        times[$build.$sync]+="$(timed_run "$program" "${flags[@]}") "
      done
    done
  done
  echo "tree: $1, $rounds rounds"
  for sync in durable no-sync; do
    for build in this ${other:+other}; do
      printf '%-6s run -r (%s): %.3f s median (%s)\n' "$build" "$sync" \
        "$(printf '%s\n' ${times[$build.$sync]} | median)" "${times[$build.$sync]% }"
    done
  done
}

tree="$work/tree-1000x4"
make_tree "$tree" 1000 4
time_runs "1,000 folders of 4 pages each"
tree="$work/tree-$folders"
make_tree "$tree" "$folders"
time_runs "$folders folders of one page each"

# System calls a page, from strace's summary of a durable run.
for build in this ${other:+other}; do
  program=$cli
  [ "$build" = other ] && program=$other
  rm -rf "$work/tree-copy"
  cp -a "$tree" "$work/tree-copy"
  strace -f -c -o "$work/tree-strace.txt" "$program" run --lower --all -r "$work/tree-copy" >/dev/null 2>&1
  calls=$(awk '$NF == "total" {print $(NF - 2)}' "$work/tree-strace.txt")
  printf '%-6s system calls a page: %.1f (%s in all)\n' "$build" "$(calc "$calls / $folders")" "$calls"
  sort -k4 -n -r "$work/tree-strace.txt" | awk 'NF >= 5 && $NF != "total" && $NF != "syscall" {print}' | head -12 \
    >"$work/tree-strace-$build.txt"
done

# Peak memory over 10,000 folders.
big="$work/tree-10000"
make_tree "$big" 10000
for build in this ${other:+other}; do
  program=$cli
  [ "$build" = other ] && program=$other
  rm -rf "$work/tree-copy"
  cp -a "$big" "$work/tree-copy"
  run_kb=$(/usr/bin/time -f %M "$program" run --lower --all -r --no-sync "$work/tree-copy" 2>&1 >/dev/null | tail -1)
  list_kb=$(/usr/bin/time -f %M "$program" list -r "$work/tree-copy" 2>&1 >/dev/null | tail -1)
  printf '%-6s peak memory over 10,000 folders: run -r %d KiB, list -r %d KiB\n' "$build" "$run_kb" "$list_kb"
done
rm -rf "$work/tree-copy"
