#!/usr/bin/env bash
# Configures and builds build-tsan/: the command line and the tests, with
# clang, under ThreadSanitizer (no window: its toolkit is not built for it).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DZORMIN_SANITIZE_THREAD=ON -DZORMIN_WINDOW=OFF >/dev/null
cmake --build build-tsan
