#!/usr/bin/env bash
# Edits an owner makes while a run works: for each kind of edit (a rewrite of
# the same size, an append, a truncation, a chmod, an ACL taken away), FILES
# files of a folder are converted by `run` while a watcher edits each file 20
# ms after the program first reads it. Prints, for each setting (--jobs 1,
# the default jobs, --no-sync), how many edits were lost (target: 0), and the
# median time from a file's first read to its rename (strace timestamps, in a
# run over the corpus).
# Usage: bench/edits_bench.sh [WORKDIR]   (default bench/out)
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
"$here/scripts/install-deps.sh" inotify-tools acl strace
files=${FILES:-30}
web="$work/edits"

# Makes the folder afresh, the files with an ACL entry for the ACL edit.
prepare() {
  rm -rf "$web"
  mkdir -p "$web"
  for ((i = 0; i < files; i++)); do
    printf '<P CLASS=X>line %d</P>\n' "$i" >"$web/f$i.htm"
    [ "$1" = acl ] && setfacl -m u:4242:r "$web/f$i.htm"
  done
  sync
}
# Edits each file 20 ms after its first read, in the background.
watch_and_edit() {
  inotifywait -m -q -e access --format '%f' "$web" | awk '!seen[$0]++ {print; fflush()}' |
    while IFS= read -r name; do
      (sleep 0.02
       case "$1" in
         rewrite) printf '<Q>' | dd of="$web/$name" bs=3 count=1 conv=notrunc status=none ;;
         append) echo '<B>added</B>' >>"$web/$name" ;;
         truncate) truncate -s 3 "$web/$name" ;;
         chmod) chmod 600 "$web/$name" ;;
         acl) setfacl -b "$web/$name" ;;
       esac) &
    done &
  watcher=$!
  sleep 0.5  # inotifywait sets its watch
}
# Counts the files whose edit is gone.
lost() {
  local n=0 f
  for ((i = 0; i < files; i++)); do
    f="$web/f$i.htm"
    case "$1" in
      rewrite) [ "$(head -c 3 "$f")" = "<q>" ] || n=$((n + 1)) ;;
      append) grep -qi added "$f" || n=$((n + 1)) ;;
      truncate) [ "$(stat -c %s "$f")" = 3 ] || n=$((n + 1)) ;;
      chmod) [ "$(stat -c %a "$f")" = 600 ] || n=$((n + 1)) ;;
      acl) getfacl -c "$f" 2>/dev/null | grep -q user:4242 && n=$((n + 1)) ;;
    esac
  done
  echo "$n"
}
printf '%-10s' "lost of $files:"
for setting in "--jobs 1" "default" "--no-sync"; do printf ' %12s' "$setting"; done
echo
for edit in rewrite append truncate chmod acl; do
  printf '%-10s' "$edit"
  for setting in "--jobs 1" "" "--no-sync"; do
    prepare "$edit"
    watch_and_edit "$edit"
    # shellcheck disable=SC2086
    "$cli" run --lower --all --quiet $setting "$web" || true
    sleep 0.3  # the last edits land
    pkill -P "$watcher" 2>/dev/null || true
    kill "$watcher" 2>/dev/null || true
    wait 2>/dev/null || true
    printf ' %12s' "$(lost "$edit")"
  done
  echo
done

# From a file's first read to its rename, over the corpus flattened into one folder.
flat="$work/edits-flat"
flatten "$work/corpus" "$flat"
rm -rf "$web" && cp -r "$flat" "$web" && sync
strace -f -ttt -qq -o "$work/edits.trace" -e trace=openat,renameat,renameat2 "$cli" run --upper --force --all \
  --quiet --type '*.*' --yes "$web" || true
awk '
  /openat\(.*O_RDONLY\|O_NOCTTY\|O_NONBLOCK\|O_NOFOLLOW/ {
    if (match($0, /"[^"]*"/)) { name = substr($0, RSTART + 1, RLENGTH - 2); if (!(name in read)) read[name] = $2 }
  }
  /renameat2?\(.*"zormin.tmp"/ {
    n = split($0, q, "\""); name = q[4]
    if (name in read) { d[++count] = ($2 - read[name]) * 1000; delete read[name] }
  }
  END {
    asort(d)
    printf "read to rename over %d files: median %.1f ms, 90th percentile %.1f ms\n", count, d[int((count + 1) / 2)], d[int(count * 0.9)]
  }' "$work/edits.trace"
rm -rf "$web" "$work/edits.trace"
