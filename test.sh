#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: first in build/, then
# again under AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/
# (clang), where a short run of each fuzz target follows.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
(cd build && ctest --output-on-failure --timeout 600)
scripts/build-asan.sh
cd build-asan
ctest --output-on-failure --timeout 600
