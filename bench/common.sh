# Timing, arithmetic and the flattened corpus, shared by the benchmark
# scripts. Sourced.
now() { date +%s.%N; }
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
calc() { awk "BEGIN {print $*}"; }
# Writes before a timed step are let settle (sync, pause), so that no step
# pays for the write-back of another.
settle() { sync; sleep "${SETTLE:-3}"; }

# Copies every file of the tree $1 into the one folder $2, made once. A
# running number in front keeps names apart that the folders kept apart.
flatten() {
  local from to
  [ -d "$2" ] && return
  mkdir -p "$2.part"
  (cd "$1" && find . -type f | sort | awk '{n = $0; sub(/.*\//, "", n); printf "%s\t%05d_%s\n", $0, NR, n}') |
    while IFS=$'\t' read -r from to; do cp -p "$1/$from" "$2.part/$to"; done
  mv "$2.part" "$2"
}
