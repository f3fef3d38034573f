#!/usr/bin/env bash
# Runs the window tests' program on a virtual display of its own, the size
# ZORMIN_SCREEN gives (a small laptop's by default).
exec xvfb-run -a -s "-screen 0 ${ZORMIN_SCREEN:-1366x768x24}" "$@"
