#!/usr/bin/env bash
# The window program without a display: --help and --version answer on
# standard output with status 0; a start without a display says, in one line,
# to use zormin-cli, and ends with status 1, having made nothing in the home
# folder. On a virtual display, the signals that end a session close the
# window as its close box does.
set -u
zormin=$(realpath "$1")
failed=0
fail() { echo "FAIL: $*"; failed=1; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$zormin" --help 2>&1); status=$?
[ "$status" = 0 ] || fail "--help exits with $status"
[[ $out == "Usage: zormin "* ]] || fail "--help prints: $out"

out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$zormin" --version 2>&1); status=$?
[ "$status" = 0 ] || fail "--version exits with $status"
[[ $out =~ ^zormin\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version prints: $out"

# The home folder as a new user's, with no XDG folders set.
bare=(env -u XDG_CACHE_HOME -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_RUNTIME_DIR)
for display in unset :2047; do
  if [ "$display" = unset ]; then
    err=$("${bare[@]}" -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" "$zormin" 2>&1 >/dev/null); status=$?
  else
    err=$("${bare[@]}" -u WAYLAND_DISPLAY HOME="$home" DISPLAY=$display "$zormin" 2>&1 >/dev/null); status=$?
  fi
  made=$(ls -A "$home")
  [ -z "$made" ] || fail "without a display ($display) it made in the home folder: $made"
  rm -rf "${home:?}"/* "${home:?}"/.[!.]*
  [ "$status" = 1 ] || fail "without a display ($display) the exit status is $status"
  [ "$(printf '%s\n' "$err" | wc -l)" = 1 ] || fail "without a display ($display) it says more than one line: $err"
  [[ $err == *zormin-cli* ]] || fail "without a display ($display) it does not name zormin-cli: $err"
done
# SIGTERM (a desktop ending its session) and SIGHUP (the end of the terminal
# the program was started from) close the window as its close box does, once
# it is on the screen: the settings file is written, and the status is 0.
display=$(cd "$(dirname "$0")" && pwd)/gui/virtual_display.sh
if command -v xvfb-run >/dev/null && command -v xwininfo >/dev/null; then
  for signal in TERM HUP; do
    status=$(cd "$home" && "${bare[@]}" -u WAYLAND_DISPLAY HOME="$home" bash "$display" bash -c '
      "$1" 2>/dev/null & pid=$!
      for i in $(seq 300); do
        kill -0 "$pid" 2>/dev/null || break
        window=$(xwininfo -root -tree | awk "/ZORMIN/ { print \$1; exit }")
        [ -n "$window" ] && xwininfo -id "$window" | grep -q IsViewable && break
        sleep 0.1
      done
      kill -"$2" "$pid"
      wait "$pid"
      echo $?' bash "$zormin" "$signal")
    [ "$status" = 0 ] || fail "SIG$signal: the window program ends with status '$status'"
    [ -f "$home/.config/zormin/ZORMIN.INI" ] || fail "SIG$signal: no settings file is written"
    rm -rf "${home:?}"/* "${home:?}"/.[!.]*
  done
else
  echo "note: xvfb-run or xwininfo (x11-utils) is not installed: the window's end by a signal is not checked"
fi
exit $failed
