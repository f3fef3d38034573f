#!/usr/bin/env bash
# Configures and builds build-asan/: the tests and the fuzz targets, with clang,
# under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DZORMIN_SANITIZE=ON -DZORMIN_FUZZ=ON >/dev/null
cmake --build build-asan
