#!/usr/bin/env bash
# Throughput of the filter (`zormin-cli tags` from standard input to standard
# output) on two 1 GiB files: tag-dense text (short tags, names and attributes
# in both cases, little text between them) and real pages (corpus pages one
# after another). `tr` over the same bytes shows what a byte loop does on this
# machine. Prints the median of ROUNDS rounds in MB/s (10^6 bytes a second),
# the files read from the page cache, the output thrown away.
# Usage: bench/filter_bench.sh [WORKDIR]   (default bench/out; needs about 2 GB)
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"

size=$((1 << 30))
dense="$work/dense.htm"
pages="$work/pages.htm"
if [ "$(stat -c %s "$dense" 2>/dev/null || echo 0)" != "$size" ]; then
  yes '<TABLE BORDER=1><TR><TD CLASS="x" VALIGN=top><A HREF="a.htm">Go</A></TD><td><IMG SRC="b.gif" ALT=""></td></TR></TABLE>' |
    head -c "$size" >"$dense" || true  # yes ends by SIGPIPE
fi
if [ "$(stat -c %s "$pages" 2>/dev/null || echo 0)" != "$size" ]; then
  { find "$work/corpus" -type f -name '*.html' | sort | head -400 | xargs cat 2>/dev/null | head -c 4194304 >"$work/pages-piece.htm"; } || true
  { for ((i = 0; i < 256; i++)); do cat "$work/pages-piece.htm"; done | head -c "$size" >"$pages"; } || true
fi
cat "$dense" "$pages" >/dev/null  # into the page cache

# Prints the median MB/s of ROUNDS runs of the command after the file name.
rate() {
  local file=$1 times=() t0 t1
  shift
  for ((i = 1; i <= rounds; i++)); do
    t0=$(now)
    "$@" <"$file" >/dev/null
    t1=$(now)
    times+=("$(calc "$t1 - $t0")")
  done
  calc "$size / 1000000 / $(printf '%s\n' "${times[@]}" | median)"
}

for file in "$dense" "$pages"; do
  name=$(basename "$file" .htm)
  printf '%-6s zormin-cli tags --lower: %6.0f MB/s   (target: %s)\n' "$name" \
    "$(rate "$file" "$cli" tags --lower)" "$([ "$name" = dense ] && echo '>= 1500' || echo '>= 1000')"
  printf '%-6s zormin-cli tags --upper: %6.0f MB/s\n' "$name" "$(rate "$file" "$cli" tags --upper)"
  printf '%-6s tr A-Z a-z:              %6.0f MB/s\n' "$name" "$(rate "$file" tr A-Z a-z)"
done
