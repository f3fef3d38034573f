#!/usr/bin/env bash
# Fails every instance of every file system call that zormin-cli makes in
# `tags`, `run`, `run --subfolder`, `names` and `links --fix`, in turn:
# SIGKILL, ENOSPC and EIO, injected by strace. After each run the folder is
# checked:
#   - every file is its original or its converted form, under its old or its
#     new name, with its original mode (a copy: the mode a copy gets);
#   - an injected error leaves no temporary file, and a non-zero exit status
#     whenever some file was not done;
#   - after a kill, one normal run finishes the job completely.
# The runs are shared out among as many workers as there are processors, and
# a line about every 5% of them says how far the sweep is.
# Usage: fault_sweep.sh ZORMIN_CLI. Exit 77 (skipped) where strace cannot
# trace; the reason is printed.
set -u
cli=$1
strace=$(command -v strace || true)
if [ -z "$strace" ]; then
  echo "SKIPPED: strace is not installed"
  exit 77
fi
if ! "$strace" -o /dev/null true 2>/dev/null; then
  echo "SKIPPED: strace cannot trace here"
  exit 77
fi

export LC_ALL=C
umask 022
work=$(mktemp -d "${TMPDIR:-/tmp}/zormin-sweep-XXXXXX")
# Stopped (a time limit, Ctrl-C): the workers stop too, and nothing is left.
# A run a worker had started may still write for a moment: removing the
# folder is tried again until it is gone (once gone, nothing makes it again).
cleanup() {
  trap '' INT TERM HUP  # a signal sent to the whole group arrives here again
  kill $(jobs -p) 2>/dev/null
  wait
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    rm -rf "$work" 2>/dev/null
    [ -e "$work" ] || break
    sleep 0.5
  done
}
trap 'exit 130' INT TERM HUP
trap cleanup EXIT
started=$SECONDS

# The folder: an empty file, a 3 MB one-line file, NUL bytes, a Shift_JIS
# page, a name that is not UTF-8, a 250-byte name, a.htm beside A.HTM, and a
# private file. Every content differs, so a file can be known by it.
orig=$work/orig
mkdir "$orig"
: >"$orig/empty.htm"
{ printf '<P CLASS=X>'; head -c 3000000 /dev/zero | tr '\0' 'a'; printf '</P>'; } >"$orig/big.htm"
printf '<A HREF=x>\0\0<B>\0</B></A>\n' >"$orig/nul.htm"
printf '<HTML><BODY BGCOLOR=#FFF>\x83\x5c\x83\x74\x83\x67<P>\x95\x5c\x8e\xa6</P></BODY></HTML>\n' >"$orig/sjis.htm"
printf '<TITLE>name</TITLE>\n' >"$orig/$(printf 'na\x83\x41me.htm')"
printf '<I>long</I>\n' >"$orig/$(printf '%0246d' 0 | tr 0 L).htm"
printf '<A>lower</A>\n' >"$orig/a.htm"
printf '<B>upper</B>\n' >"$orig/A.HTM"
printf '<DIV>secret</DIV>\n' >"$orig/private.htm"
chmod 600 "$orig/private.htm"

# The site of `links --fix`: pages in Shift_JIS (CR LF), EUC-JP and UTF-8
# whose links differ from their files in case, one in a subfolder, and a
# private page.
site=$work/site
mkdir -p "$site/sub/img"
printf '<A HREF="Sub/Page.htm#x">\x8e\x9f</A>\r\n<IMG SRC="Logo.GIF">\x83\x5c\x83\x74\x83\x67\r\n' >"$site/index.htm"
printf '<a href="INDEX.htm?a=1">\xa5\xc8\xa5\xc3\xa5\xd7</a><img src="sub/IMG/a.png">\n' >"$site/news.htm"
printf '<a href="../Index.htm">\xe6\xac\xa1</a><img src="img/A.png"><a href="Missing.htm">m</a>\n' >"$site/sub/page.htm"
printf '<a href="NEWS.HTM">secret</a>\n' >"$site/private.htm"
chmod 600 "$site/private.htm"
: >"$site/logo.gif"
: >"$site/sub/img/a.png"

# The words of command $1 on the folder $target. --force: the file with NUL
# bytes is converted too.
command_words() {
  case $1 in
    tags) words=("$cli" tags --lower --force "$target"/*) ;;
    run) words=("$cli" run --lower --all --type '*.*' --yes --force "$target") ;;
    subfolder) words=("$cli" run --lower --all --type '*.*' --yes --force --subfolder NewFolder "$target") ;;
    names) words=("$cli" names --upper --all --type '*.*' --yes "$target") ;;
    links) words=("$cli" links -r --fix "$target") ;;
  esac
}

# The folder command $1 starts from.
fixture() {
  case $1 in
    links) echo "$site" ;;
    *) echo "$orig" ;;
  esac
}

fresh() {
  rm -rf "$target"
  cp -a "$(fixture "$command")" "$target"
}

# One line a file of folder $1: path, mode, MD5 of the content; sorted by
# path. $2: a folder for the scratch files.
snapshot() {
  (
    cd "$1" || exit 1
    find . -mindepth 1 ! -type d -printf '%P\n' | sort >"$2/paths"
    tr '\n' '\0' <"$2/paths" | xargs -0 -r stat -c '%a' -- >"$2/modes"
    tr '\n' '\0' <"$2/paths" | xargs -0 -r md5sum -- | cut -c1-32 >"$2/sums"
    paste "$2/paths" "$2/modes" "$2/sums"
  )
}

# Checks the snapshot $1 against the original (O.orig or O.site, the
# command's fixture) and the finished state $3. Files are known by path, or
# for `names` ($2 = 1) by content.
# Prints "done", "partial" or "leftover" (a temporary file of ours is there),
# or what is wrong.
check() {
  awk -F'\t' -v byContent="$2" '
    FILENAME == ARGV[1] { allowed[$0] = 1; want[byContent ? $3 : $1] = 1; nwant++; next }
    FILENAME == ARGV[2] { allowed[$0] = 1; finished[$0] = 1; nfinished++; next }
    {
      seen++
      if (!($0 in finished)) notFinished = 1
      if (!($0 in allowed)) {
        name = $1; sub(/.*\//, "", name)
        if (name == "zormin.tmp" || name == "pelvad_temp_name.tmp") { leftover = 1; next }
        print "unexpected file: " $0; bad = 1; next
      }
      key = byContent ? $3 : $1
      if ($1 ~ /\// && !(key in want)) next  # a copy in a subfolder
      if (key in have) { print "twice: " $0; bad = 1 }
      have[key] = 1; nhave++
    }
    END {
      for (k in want) if (!(k in have)) { print "lost: " k; bad = 1 }
      if (bad) exit
      if (leftover) print "leftover"
      else if (notFinished || seen != nfinished) print "partial"
      else print "done"
    }' "$work/O.$(basename "$(fixture "$command")")" "$3" "$1"
}

mkdir "$work/scratch"
snapshot "$orig" "$work/scratch" >"$work/O.orig"
snapshot "$site" "$work/scratch" >"$work/O.site"

# First, for each command, the finished state and exit status of a normal
# run, and which file system calls the run makes and how often. Every
# instance of every call, with each fault, is one job of the sweep.
commands=(tags run subfolder names links)
target=$work/t
: >"$work/jobs"
for command in "${commands[@]}"; do
  fresh
  command_words "$command"
  "${words[@]}" >/dev/null 2>&1
  echo $? >"$work/status.$command"
  snapshot "$target" "$work/scratch" >"$work/B.$command"
  fresh
  command_words "$command"
  "$strace" -f -qq -o "$work/trace" -e trace=%file,%desc "${words[@]}" >/dev/null 2>&1
  sed -n 's/^[0-9]* *\([a-z0-9_]*\)(.*/\1/p' "$work/trace" | grep -vx 'execve\|mmap' | sort | uniq -c >"$work/calls.$command"
  while read -r count call; do
    for fault in SIGKILL ENOSPC EIO; do
      for ((i = 1; i <= count; i++)); do printf '%s %s %s %d\n' "$command" "$call" "$fault" "$i" >>"$work/jobs"; done
    done
  done <"$work/calls.$command"
done
total=$(wc -l <"$work/jobs")
workers=$(nproc 2>/dev/null || echo 1)
[ "$workers" -ge 1 ] || workers=1
echo "$total faulted runs over ${commands[*]}, $workers at a time"

# One worker: every job whose number modulo $workers is $1, in a folder of
# its own. Writes "fail MESSAGE" and "count COMMAND WHAT" lines to
# $work/result.$1, and a progress line about every 5% of the jobs.
worker() {
  local me=$1 n=0 command call fault i status state what rerun byContent
  local scratch=$work/scratch.$me
  target=$work/t.$me
  mkdir "$scratch"
  local step=$(((total + 19) / 20))
  while read -r command call fault i; do
    n=$((n + 1))
    [ $(((n - 1) % workers)) = "$me" ] || continue
    if [ $((n % step)) = 0 ] || [ "$n" = "$total" ]; then
      printf '[%d/%d, %ds] %s: %s on %s #%d\n' "$n" "$total" $((SECONDS - started)) "$command" "$fault" "$call" "$i"
    fi
    byContent=0
    [ "$command" = names ] && byContent=1
    if [ "$fault" = SIGKILL ]; then inject="$call:signal=SIGKILL:when=$i"; else inject="$call:error=$fault:when=$i"; fi
    fresh
    command_words "$command"
    # In a subshell of its own, which tells of the kill to /dev/null.
    ("$strace" -f -qq -o /dev/null -e trace="$call" -e inject="$inject" "${words[@]}"; exit $?) >/dev/null 2>&1
    status=$?
    snapshot "$target" "$scratch" >"$scratch/S"
    state=$(check "$scratch/S" "$byContent" "$work/B.$command")
    what="$command, $call #$i, $fault"
    case $state in
      done | partial | leftover) ;;
      *) echo "fail $what: $state" >>"$work/result.$me"; continue ;;
    esac
    if [ "$fault" = SIGKILL ]; then
      echo "count $command kill"
      [ "$state" = leftover ] && echo "count $command leftover"
      "${words[@]}" >/dev/null 2>&1
      rerun=$?
      snapshot "$target" "$scratch" >"$scratch/S"
      if ! cmp -s "$scratch/S" "$work/B.$command" || [ "$rerun" != "$(cat "$work/status.$command")" ]; then
        echo "fail $what: the run after the kill did not finish the job (exit $rerun)"
      fi
    else
      [ "$state" = leftover ] && echo "fail $what: a temporary file is left"
      [ "$state" != done ] && [ "$status" = 0 ] && echo "fail $what: exit 0 with files not done"
      [ "$status" != 0 ] && echo "count $command error"
    fi >>"$work/result.$me"
  done <"$work/jobs"
  touch "$work/result.$me"
}

for ((w = 0; w < workers; w++)); do worker "$w" & done
wait

failures=0
for command in "${commands[@]}"; do
  instances=$(awk '{n += $1} END {print n + 0}' "$work/calls.$command")
  kills=$(cat "$work"/result.* | grep -c "^count $command kill$")
  leftovers=$(cat "$work"/result.* | grep -c "^count $command leftover$")
  errors=$(cat "$work"/result.* | grep -c "^count $command error$")
  printf '%-9s %4d call instances (%s); %d killed, %d left a temporary file that the next run removed; %d injected errors ended with a failure status\n' \
    "$command" "$instances" "$(awk '{printf "%s%s %s", (NR > 1 ? ", " : ""), $2, $1}' "$work/calls.$command")" \
    "$kills" "$leftovers" "$errors"
done
while read -r message; do
  echo "FAIL: $message"
  failures=$((failures + 1))
done < <(cat "$work"/result.* | sed -n 's/^fail //p')

echo "$total faulted runs in $((SECONDS - started)) s, $failures failures"
[ "$failures" -eq 0 ]
