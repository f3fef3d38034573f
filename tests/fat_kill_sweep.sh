#!/usr/bin/env bash
# Kills zormin-cli at every instance of every file system call of `names`
# and of `run` on a FAT file system (it folds case and keeps no extended
# attributes, so no mark can say whose a temporary file is), mounted by the
# kernel where it has vfat, else through FUSE. After each kill:
#   - every file is there once, as its original or its converted form, under
#     its old name, its new name or a temporary name;
#   - one normal run then either finishes the job completely and exits 0, or
#     fails and names the file under a temporary name, which nothing marks as
#     ours: no file is ever hidden there behind a success. Once that file is
#     put back or removed, as its user would, one more run finishes the job.
# A run that hangs is killed after 20 s and counts as a failure.
# Usage: fat_kill_sweep.sh ZORMIN_CLI. Exit 77 (skipped) with the reason where
# it cannot run: not root, no strace, no mkfs.vfat, neither vfat nor FUSE.
set -u
cli=$1
skip() {
  echo "SKIPPED: $*"
  exit 77
}
[ "$(id -u)" = 0 ] || skip "mounting a file system needs root"
strace=$(command -v strace) || skip "strace is not installed"
"$strace" -o /dev/null true 2>/dev/null || skip "strace cannot trace here"
mkfs=$(PATH=$PATH:/usr/sbin:/sbin command -v mkfs.vfat) || skip "mkfs.vfat (dosfstools) is not installed"

export LC_ALL=C
work=$(mktemp -d "${TMPDIR:-/tmp}/zormin-fat-XXXXXX")
mnt=$work/m
mkdir "$mnt"
fuse_pid=
unmount() {
  if mountpoint -q "$mnt"; then
    umount "$mnt" 2>/dev/null || umount -l "$mnt" 2>/dev/null
  fi
  if [ -n "$fuse_pid" ]; then
    kill -9 "$fuse_pid" 2>/dev/null
    wait "$fuse_pid" 2>/dev/null
    fuse_pid=
  fi
}
trap 'unmount; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM HUP

# Mounts image $1 on $mnt: the kernel's vfat, or the FUSE server in the
# foreground of a background job, so that a hung one can be killed.
mount_image() {
  if [ "$how" = kernel ]; then
    mount -t vfat -o loop "$1" "$mnt" 2>"$work/mount.err"
    return
  fi
  fusefat -f -o rw+ "$1" "$mnt" >/dev/null 2>&1 &
  fuse_pid=$!
  for _ in $(seq 50); do
    mountpoint -q "$mnt" && return 0
    sleep 0.1
  done
  return 1
}

# The folder: a file to rename or convert, one already in upper case, one in
# mixed case, a Shift_JIS page. Every content differs, so a file is known by it.
truncate -s 8M "$work/base.img"
"$mkfs" "$work/base.img" >/dev/null || skip "mkfs.vfat failed"
how=kernel
if ! mount_image "$work/base.img"; then
  command -v fusefat >/dev/null || skip "no vfat here ($(cat "$work/mount.err")) and fusefat is not installed"
  how=fuse
  mount_image "$work/base.img" || skip "no vfat here and fusefat could not mount"
fi
printf '<P CLASS=x>index</P>\n' >"$mnt/Index.HTM"
printf '<a href=y>about</a>\n' >"$mnt/about.htm"
printf '<B>upper</B>\n' >"$mnt/B.HTM"
printf '<HTML><BODY BGCOLOR=#FFF>\x83\x5c\x83\x74\x83\x67<P>\x95\x5c\x8e\xa6</P></BODY></HTML>\n' >"$mnt/Mixed.Htm"
unmount

command_words() {
  case $1 in
    names) words=("$cli" names --upper --all --type '*.*' --yes "$mnt") ;;
    run) words=("$cli" run --lower --all --type '*.*' --yes "$mnt") ;;
  esac
}

# One line a file of the folder: name, then the MD5 of its content.
snapshot() {
  (cd "$mnt" && for f in *; do [ -e "$f" ] && printf '%s %s\n' "$f" "$(md5sum <"$f" | cut -c1-32)"; done) | sort
}

# Checks snapshot $1 against the original $work/O and the finished state
# $work/B.$2, by content: prints "done", "partial" (a file not done yet, or a
# run's copy left beside its file), "hidden" (a file is under the renaming's
# temporary name) or what is wrong.
check() {
  awk -v temp1=zormin.tmp -v temp2=pelvad_temp_name.tmp '
    FILENAME == ARGV[1] { orig[$2] = 1; norig++; next }
    FILENAME == ARGV[2] { fin[$0] = 1; finsum[$2] = 1; next }
    {
      if ($1 == temp1) { leftover = 1; next }  # a run'"'"'s copy: its file is still there
      if (!($0 in fin)) notDone = 1
      if (!($2 in orig) && !($2 in finsum)) { print "unexpected: " $0; bad = 1; next }
      if ($1 == temp2) hidden = 1
      if ($2 in have) { print "twice: " $0; bad = 1 }
      have[$2] = 1; n++
    }
    END {
      if (bad) exit
      if (n != norig) { print "lost a file (" n " of " norig ")"; exit }
      if (hidden) print "hidden"; else if (leftover || notDone) print "partial"; else print "done"
    }' "$work/O" "$work/B.$2" "$1"
}

# Finished states, and the calls each command makes.
: >"$work/jobs"
for command in names run; do
  cp "$work/base.img" "$work/t.img"
  mount_image "$work/t.img"
  snapshot >"$work/O"
  command_words "$command"
  timeout -s KILL 20 "$strace" -f -qq -o "$work/trace" -e trace=%file,%desc "${words[@]}" >/dev/null 2>&1
  snapshot >"$work/B.$command"
  unmount
  sed -n 's/^[0-9]* *\([a-z0-9_]*\)(.*/\1/p' "$work/trace" | grep -vx 'execve\|mmap' | sort | uniq -c |
    while read -r count call; do
      for ((i = 1; i <= count; i++)); do echo "$command $call $i"; done
    done >>"$work/jobs"
done
# The original's MD5s come from the last mount; both commands start from it.
total=$(wc -l <"$work/jobs")
echo "$total killed runs of names and run on FAT ($how)"

failures=0 reported=0 started=$SECONDS
while read -r command call i; do
  cp "$work/base.img" "$work/t.img"
  if ! mount_image "$work/t.img"; then
    echo "FAIL: $command, $call #$i: the image could not be mounted"
    failures=$((failures + 1))
    continue
  fi
  command_words "$command"
  # In a subshell of its own, which tells of the kill to /dev/null.
  (timeout -s KILL 20 "$strace" -f -qq -o /dev/null -e trace="$call" -e inject="$call:signal=SIGKILL:when=$i" \
    "${words[@]}"; exit $?) >/dev/null 2>&1
  what="$command, SIGKILL at $call #$i"
  state=$(check <(snapshot) "$command")
  case $state in
    done | partial | hidden) ;;
    *)
      echo "FAIL: $what: $state"
      failures=$((failures + 1))
      unmount
      continue
      ;;
  esac
  (timeout -s KILL 20 "${words[@]}"; exit $?) >/dev/null 2>"$work/err"
  rerun=$?
  after=$(check <(snapshot) "$command")
  if [ "$rerun" = 137 ]; then
    echo "FAIL: $what: the next run hung"
    failures=$((failures + 1))
  elif [ "$rerun" = 0 ] && [ "$after" != done ]; then
    echo "FAIL: $what: the next run exited 0 with the folder $after"
    failures=$((failures + 1))
  elif [ "$rerun" != 0 ]; then
    # Where no mark can say whose a file under a temporary name is, the run
    # names it and leaves it to its user. Once the user has put it back (the
    # renaming's, by its content) or removed it (a run's copy), one more run
    # finishes the job.
    temps=$(cd "$mnt" && ls zormin.tmp pelvad_temp_name.tmp 2>/dev/null)
    named=1
    for temp in $temps; do grep -qF "$mnt/$temp" "$work/err" || named=0; done
    if [ -z "$temps" ] || [ "$named" = 0 ]; then
      echo "FAIL: $what: the next run exited $rerun with the folder $after: $(head -c 300 "$work/err")"
      failures=$((failures + 1))
    else
      reported=$((reported + 1))
      rm -f "$mnt/zormin.tmp"
      if [ -e "$mnt/pelvad_temp_name.tmp" ]; then
        sum=$(md5sum <"$mnt/pelvad_temp_name.tmp" | cut -c1-32)
        mv "$mnt/pelvad_temp_name.tmp" "$mnt/$(awk -v s="$sum" '$2 == s {print $1}' "$work/O")"
      fi
      (timeout -s KILL 20 "${words[@]}"; exit $?) >/dev/null 2>&1
      rerun=$?
      after=$(check <(snapshot) "$command")
      if [ "$rerun" != 0 ] || [ "$after" != done ]; then
        echo "FAIL: $what: with the named file dealt with, the next run exited $rerun with the folder $after"
        failures=$((failures + 1))
      fi
    fi
  fi
  unmount
done <"$work/jobs"

echo "$total killed runs in $((SECONDS - started)) s: $reported left a file under a temporary name, each named by the next run; $failures failures"
[ "$failures" -eq 0 ]
