#!/usr/bin/env bash
# scripts/as-root.sh, which the README's install lines go through: for root
# it runs the command itself, sudo or no sudo; for a user who may not use
# sudo it runs nothing, names the command to run as root, and fails.
set -u
as_root=$(cd "$(dirname "$0")/.." && pwd)/scripts/as-root.sh
failed=0
fail() { echo "FAIL: $*"; failed=1; }
[ "$(id -u)" = 0 ] || { echo "skipped: not root"; exit 77; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
chmod 1777 "$out"  # nobody could make the file, were the command run

# Root, on a system without sudo: a PATH where there is none.
mkdir "$out/bin" && ln -s /usr/bin/env /usr/bin/touch /bin/bash /usr/bin/id "$out/bin/"
PATH=$out/bin "$as_root" touch "$out/made by root" || fail "as root it fails"
[ -e "$out/made by root" ] || fail "as root the command did not run"

# A user who may not use sudo.
if command -v runuser >/dev/null; then
  said=$(runuser -u nobody -- env PATH=/usr/bin:/bin "$as_root" touch "$out/made by nobody" 2>&1 </dev/null)
  status=$?
  [ "$status" = 1 ] || fail "for a user without sudo the status is $status"
  [ ! -e "$out/made by nobody" ] || fail "for a user without sudo the command ran"
  [ "$said" = "This needs root or sudo. As root, run:
  touch $(printf '%q' "$out/made by nobody")" ] || fail "for a user without sudo it says: $said"
fi
exit $failed
