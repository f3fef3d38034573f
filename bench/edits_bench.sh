#!/usr/bin/env bash
# Edits an owner makes while a run works: for each kind of edit (a rewrite of
# the same size, an append, a truncation, a chmod, an ACL taken away), FILES
# files of a folder are converted by `run` while a watcher edits each file 20
# ms after the program first reads it. Prints, for each setting (--jobs 1,
# the default jobs, --no-sync), how many edits were lost of those made
# (target: 0), and the
# median time from a file's first read to its rename (strace timestamps, in a
# run over the corpus).
# Usage: bench/edits_bench.sh [WORKDIR]   (default bench/out)
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
"$here/scripts/install-deps.sh" acl strace
cmake --build "$here/build" --target edit_watcher >/dev/null
files=${FILES:-30}
cli=${CLI:-$cli}  # another build to compare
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
  "$here/build/edit_watcher" "$1" "$web" 20 >"$work/edits.done" &
  watcher=$!
  sleep 0.2  # the watch is set
}
# Waits until every file has had its edit (at most 10 s), then stops watching.
stop_editing() {
  for ((t = 0; t < 100 && $(wc -l <"$work/edits.done") < files; t++)); do sleep 0.1; done
  kill "$watcher" 2>/dev/null || true
  wait "$watcher" 2>/dev/null || true
}
# Counts the files whose edit is gone, of those that were edited.
lost() {
  local n=0 f
  while IFS= read -r f; do
    f="$web/$f"
    case "$1" in
      rewrite) [ "$(head -c 3 "$f" | tr Q q)" = "<q>" ] || n=$((n + 1)) ;;
      append) grep -qi added "$f" || n=$((n + 1)) ;;
      truncate) [ "$(stat -c %s "$f")" = 3 ] || n=$((n + 1)) ;;
      chmod) [ "$(stat -c %a "$f")" = 600 ] || n=$((n + 1)) ;;
      acl) if getfacl -c "$f" 2>/dev/null | grep -q user:4242; then n=$((n + 1)); fi ;;
    esac
  done <"$work/edits.done"
  echo "$n/$(wc -l <"$work/edits.done")"
}
printf '%-10s' "lost:"
for setting in "--jobs 1" "default" "--no-sync"; do printf ' %12s' "$setting"; done
echo
for edit in rewrite append truncate chmod acl; do
  printf '%-10s' "$edit"
  for setting in "--jobs 1" "" "--no-sync"; do
    prepare "$edit"
    watch_and_edit "$edit"
    # shellcheck disable=SC2086
    "$cli" run --lower --all --quiet $setting "$web" || true
    stop_editing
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
    for (i = 2; i <= count; i++) { v = d[i]; for (j = i - 1; j >= 1 && d[j] > v; j--) d[j + 1] = d[j]; d[j + 1] = v }
    printf "read to rename over %d files: median %.1f ms, 90th percentile %.1f ms\n", count, d[int((count + 1) / 2)], d[int(count * 0.9)]
  }' "$work/edits.trace"
rm -rf "$web" "$work/edits.trace" "$work/edits.done"
