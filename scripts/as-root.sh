#!/usr/bin/env bash
# Runs a command as root: as it is for root, else through sudo for a user who
# may use it (said before sudo asks for a password). Without either it names
# the command to run as root and fails.
#   scripts/as-root.sh COMMAND [ARG...]
#   scripts/as-root.sh --can     whether it could: status 0 or 1, nothing said
set -euo pipefail
can_sudo() { command -v sudo >/dev/null && { sudo -n true 2>/dev/null || [ -t 0 ]; }; }
if [ "${1:-}" = --can ]; then
  [ "$(id -u)" -eq 0 ] || can_sudo
  exit
fi
[ $# -gt 0 ] || { echo "as-root.sh: no command given" >&2; exit 2; }
[ "$(id -u)" -ne 0 ] || exec "$@"
if can_sudo; then
  sudo -n true 2>/dev/null || echo "Running as root through sudo, which may ask for your password." >&2
  exec sudo "$@"
fi
echo "This needs root or sudo. As root, run:" >&2
printf ' %q' "$@" | sed 's/^ /  /' >&2
echo >&2
exit 1
