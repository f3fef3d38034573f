#!/usr/bin/env bash
# Installs the test bench where missing (scripts/install-deps.sh with no
# option: the programs' packages and the tests'), builds, and runs every
# test: first in build/, then
# again under AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/
# (clang), where a short run of each fuzz target follows, and the command
# line and its tests under ThreadSanitizer in build-tsan/.
# The fault sweep, the longest of them, runs last and shows how far it is.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh --tests
(cd build && ctest --output-on-failure --timeout 600 --exclude-regex '^fault_sweep$')
scripts/build-asan.sh
(cd build-asan && ctest --output-on-failure --timeout 600)
scripts/build-tsan.sh
(cd build-tsan && ctest --output-on-failure --timeout 600)
cd build
echo "The fault sweep (a few minutes; a line about every 5% of its runs):"
ctest --output-on-failure --verbose --tests-regex '^fault_sweep$' |
  sed -u -n '/^[0-9]*: Test \(command\|timeout\)\|^[0-9]*: Working Directory/d; s/^[0-9]*: //p; /^[0-9]*% tests passed/p'
