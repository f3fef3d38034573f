#!/usr/bin/env bash
# Benchmark of the links of a site over the corpus of bench/build-corpus.sh
# (about 3,000 pages in 79 folders). Prints the median time of:
#  - `zormin-cli links --check -r`, and what it found;
#  - `zormin-cli names --upper --all -r`, the plain renaming (which counts the
#    links it would break);
#  - `zormin-cli names --upper --all -r --update-links`, which rewrites them,
#    and what a `links --check -r` then finds;
# each round on a fresh copy of the corpus with its writes settled.
# Usage: bench/links_bench.sh [WORKDIR]   (default bench/out; ROUNDS, default 3;
# SETTLE, the pause after a sync, default 3 s)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mkdir -p "${1:-$here/bench/out}" && cd "${1:-$here/bench/out}" && pwd)
cli="$here/build/zormin-cli"
rounds=${ROUNDS:-3}
# shellcheck source=bench/common.sh
. "$here/bench/common.sh"
[ -x "$cli" ] || { echo "links_bench.sh: build $cli first (scripts/build.sh)" >&2; exit 1; }
corpus="$work/corpus"
[ -d "$corpus" ] || "$here/bench/build-corpus.sh" "$work" >/dev/null
pages=(--type '*.html')

# Times "$@" FOLDER over a fresh copy of the corpus; prints the seconds. The
# copy stays in $work/links-copy, its messages in $work/links-run.log.
timed() {
  rm -rf "$work/links-copy"
  cp -a "$corpus" "$work/links-copy"
  settle
  local t0 t1 status=0
  t0=$(now)
  "$cli" "$@" "$work/links-copy" >"$work/links-run.out" 2>"$work/links-run.log" || status=$?
  t1=$(now)
  [ "$status" -le 1 ] || { cat "$work/links-run.log" >&2; exit 1; }
  calc "$t1 - $t0"
}

declare -A times
for ((i = 1; i <= rounds; i++)); do
  times[check]+="$(timed links --check -r "${pages[@]}") "
  times[plain]+="$(timed names --upper --all -r --type '*.*' --pages '*.HTML') "
  times[update]+="$(timed names --upper --all -r --type '*.*' --pages '*.HTML' --update-links) "
done
# What the last copy holds after --update-links, and what the corpus held.
after=$("$cli" links -r --type '*.HTML' "$work/links-copy" 2>&1 >/dev/null | tail -1)
before=$("$cli" links -r "${pages[@]}" "$corpus" 2>&1 >/dev/null | tail -1)
echo "corpus: $(find "$corpus" -type f | wc -l) files in $(find "$corpus" -type d | wc -l) folders, $rounds rounds"
printf 'links --check -r:                  %.3f s median (%s)\n' "$(printf '%s\n' ${times[check]} | median)" "${times[check]% }"
printf 'names --upper -r:                  %.3f s median (%s)\n' "$(printf '%s\n' ${times[plain]} | median)" "${times[plain]% }"
printf 'names --upper -r --update-links:   %.3f s median (%s)\n' "$(printf '%s\n' ${times[update]} | median)" "${times[update]% }"
echo "links before: ${before#zormin-cli: }"
echo "links after --update-links: ${after#zormin-cli: }"
