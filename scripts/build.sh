#!/usr/bin/env bash
# Configures and builds into build/:
#   scripts/build.sh           zormin-cli and the window zormin, with what
#                              `cmake --install build` installs, no test
#   scripts/build.sh --cli     zormin-cli alone and what it installs (no
#                              wxWidgets needed)
#   scripts/build.sh --tests   everything: the programs and the tests
# A build/ made for the tests before keeps them, and one made with the window
# keeps it: --cli and no option only build less of it.
set -euo pipefail
cd "$(dirname "$0")/.."
settings=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
first=false
[ -f build/CMakeCache.txt ] || first=true
case "${1:-}" in
  "") settings+=(-DZORMIN_WINDOW=ON); targets=(programs) ;;
  # Without the window where build/ is new; a build/ that has it keeps it,
  # so that what it installs is all built.
  --cli) if $first; then settings+=(-DZORMIN_WINDOW=OFF); fi; targets=(programs) ;;
  --tests) settings+=(-DZORMIN_TESTS=ON -DZORMIN_WINDOW=ON); targets=(all) ;;
  *) echo "build.sh: unknown option '$1' (--cli, --tests)" >&2; exit 2 ;;
esac
# A first configuration for the programs alone leaves the tests out, so that
# the test bench need not be installed.
if $first && [ "${1:-}" != --tests ]; then
  settings+=(-DZORMIN_TESTS=OFF)
fi
cmake -S . -B build -G Ninja "${settings[@]}" >/dev/null
cmake --build build --target "${targets[@]}"
