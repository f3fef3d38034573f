#!/usr/bin/env bash
# Configures and builds into build/:
#   scripts/build.sh              everything: the programs and the tests
#   scripts/build.sh --programs   zormin-cli and the window zormin, no test
#   scripts/build.sh --cli        zormin-cli alone (no wxWidgets needed)
# A build/ made for the tests before keeps them; --programs and --cli only
# build less of it.
set -euo pipefail
cd "$(dirname "$0")/.."
settings=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
case "${1:-}" in
  "") settings+=(-DZORMIN_TESTS=ON -DZORMIN_WINDOW=ON); targets=(all) ;;
  --programs) settings+=(-DZORMIN_WINDOW=ON); targets=(programs) ;;
  --cli) settings+=(-DZORMIN_WINDOW=AUTO); targets=(zormin-cli) ;;
  *) echo "build.sh: unknown option '$1' (--programs, --cli)" >&2; exit 2 ;;
esac
# A first configuration for the programs alone leaves the tests out, so that
# the test bench need not be installed.
if [ $# -gt 0 ] && [ ! -f build/CMakeCache.txt ]; then
  settings+=(-DZORMIN_TESTS=OFF)
fi
cmake -S . -B build -G Ninja "${settings[@]}" >/dev/null
cmake --build build --target "${targets[@]}"
