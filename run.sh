#!/usr/bin/env bash
# Installs what the programs need, builds them (not the tests), and starts the
# window; without a display, only the command line, and says how to use it.
set -euo pipefail
cd "$(dirname "$0")"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset):" \
    "installing and building the command line only."
  scripts/install-deps.sh --cli
  scripts/build.sh --cli
  echo "Built build/zormin-cli, which does the window's work: for example" \
    "build/zormin-cli run --lower --all FOLDER (build/zormin-cli --help lists the commands)."
  exit 0
fi
scripts/install-deps.sh --window
scripts/build.sh
exec build/zormin "$@"
