#!/usr/bin/env bash
# Runs a command on a virtual display of its own, the size ZORMIN_SCREEN gives
# (a small laptop's by default), and ends with the command's status.
# xvfb-run -a takes the first display number without a lock file, so that
# two displays started at the same moment (tests run side by side) may take
# the same one, and the second fails to start. Each try starts from a number
# of its own, and a display that fails to start is tried again.
set -u
started=$(mktemp -u)  # made by the command once it runs
trap 'rm -f "$started"' EXIT
for try in 1 2 3 4 5; do
  xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 ${ZORMIN_SCREEN:-1366x768x24}" \
    bash -c ': >"$0" && exec "$@"' "$started" "$@"
  status=$?
  [ -e "$started" ] && exit "$status"
  echo "virtual_display.sh: the display did not start (try $try of 5)" >&2
done
exit 1
