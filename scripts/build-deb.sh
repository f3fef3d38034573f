#!/usr/bin/env bash
# Builds the Debian packages build-deb/zormin-cli_<version>_<arch>.deb (the
# command line) and build-deb/zormin_<version>_<arch>.deb (the window) with
# Debian's compiler and hardening flags, and checks them with lintian.
# Installs what building them needs (install-deps.sh --package), not the
# test bench.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --package
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
# The build type None adds no flags of its own: the ones above are all.
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr -DZORMIN_TESTS=OFF \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DCMAKE_CXX_FLAGS="$cflags" -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
# Every source is compiled optimised and with _FORTIFY_SOURCE, which needs
# the optimiser to take effect.
commands=$(grep '"command"' build-deb/compile_commands.json)
for flag in -O2 -D_FORTIFY_SOURCE=2; do
  if grep -v -e " $flag " <<<"$commands" | grep -q .; then
    echo "build-deb.sh: a source is compiled without $flag" >&2
    exit 1
  fi
done
cmake --build build-deb
rm -f build-deb/zormin*.deb
(cd build-deb && cpack -G DEB >/dev/null)
debs=(build-deb/zormin*.deb)
# Informational findings (hardening, sections) count too.
# lintian leaves a cache folder in TMPDIR: one of ours, removed at the end.
lintian_tmp=$(mktemp -d)
trap 'rm -rf "$lintian_tmp"' EXIT
TMPDIR=$lintian_tmp lintian --display-info --fail-on error,warning,info "${debs[@]}" 2> >(grep -v 'root privileges' >&2)
printf '%s\n' "${debs[@]}"
