#!/usr/bin/env bash
# The windows read through the accessibility bus (accessibility_test.py), on
# a virtual display and a session bus of their own.
# Usage: accessibility_test.sh PROGRAM
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3
for tool in xvfb-run dbus-run-session "$python"; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
"$python" -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi is not installed"; exit 77; }
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "skipped: at-spi2-core is not installed"; exit 77; }
ZORMIN_SCREEN=1024x768x24 exec bash "$here/virtual_display.sh" dbus-run-session -- "$python" "$here/accessibility_test.py" "$1"
