#!/usr/bin/env bash
# Times the program from its start until its window is on the screen, with
# the folder FOLDER restored from its settings file, and notes its peak memory
# (resident set, KiB) once the window is up. Prints the median of ROUNDS
# starts and the largest peak. Run on a display (window_bench.sh runs it
# under xvfb-run).
# Usage: window_startup.sh PROGRAM FOLDER [ROUNDS]
set -euo pipefail
program=$1 folder=$2 rounds=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%s\r\n' "$folder" > "$work/ZORMIN.INI"
times=() peak=0
for ((i = 1; i <= rounds; i++)); do
  t0=$(date +%s.%N)
  (cd "$work" && exec env GSETTINGS_BACKEND=memory /usr/bin/time -f %M -o "$work/rss" "$program" 2>/dev/null) &
  runner=$!
  until xdotool search --onlyvisible --class zormin >/dev/null 2>&1; do sleep 0.005; done
  t1=$(date +%s.%N)
  sleep 0.2  # the first drawing
  pkill -TERM -P "$(pgrep -P "$runner" -x time || echo "$runner")" -x zormin 2>/dev/null ||
    pkill -TERM -P "$runner" 2>/dev/null || true
  wait "$runner" 2>/dev/null || true
  times+=("$(awk "BEGIN {print $t1 - $t0}")")
  rss=$(grep -Eo '^[0-9]+$' "$work/rss" | tail -1 || echo 0)
  [ "${rss:-0}" -gt "$peak" ] && peak=$rss
done
median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "$median $peak"
