#!/usr/bin/env bash
# Installs the Debian packages the project needs, where missing:
#   scripts/install-deps.sh --cli       building and running the command line
#   scripts/install-deps.sh --window    the same and the window's libraries and font
#   scripts/install-deps.sh --package   the same and the tools that make and check
#                                       the Debian packages (build-deb.sh)
#   scripts/install-deps.sh             all of that and the test bench (test.sh)
#   scripts/install-deps.sh PACKAGE...  those packages only (the benchmarks' extras)
set -euo pipefail
here=$(dirname "$0")
# The command line: the compiler, the build tools, and gettext for its message catalogs.
cli=(g++ cmake ninja-build gettext)
# The window: wxWidgets on GTK, its Japanese font and the toolkit's own texts
# in Japanese (wxWidgets' catalog), the desktop's launches, and the SVG loader
# that draws the theme's check and radio marks.
window=(libwxgtk3.2-dev libglib2.0-dev libgtk-3-dev pkgconf fonts-ipafont-gothic wx3.2-i18n
  xdg-utils shared-mime-info librsvg2-common)
# The Debian packages: their build flags and library dependencies (dpkg-dev,
# and file, with which cpack tells the programs), the commit's time that makes
# them reproducible (git), and their check (lintian).
package=(dpkg-dev file git lintian)
# The test bench, from here on.
tests=(libgtest-dev libgmock-dev strace util-linux mount patch)
# Checks of the installed tree and of the Debian package.
tests+=(desktop-file-utils appstream man-db)
# A FAT image, which folds case, for the file-name tests (kernel vfat or FUSE).
tests+=(dosfstools fusefat)
# The power-cut test (an XFS image shut down as by a power cut) and the ACL test.
tests+=(xfsprogs acl)
# A display for the window's tests, and a look at its windows (xwininfo);
# the accessibility bus and its Python client, a session bus, for the test
# that reads the windows as a screen reader does.
tests+=(xvfb xauth x11-utils at-spi2-core python3-pyatspi dbus-daemon)
# locales: the command line's Japanese locale; time: the benchmarks' peak-memory figures.
tests+=(locales time)
# The hooks for sites kept in git, run as a site runs them.
tests+=(pre-commit)
# clang and its runtimes (compiler-rt: AddressSanitizer, libFuzzer): the
# tests' second build under the sanitizers, and the fuzz targets.
tests+=(clang libclang-rt-14-dev)
# The judge of conversions of real pages (html5lib, the parsing algorithm of
# browsers), and the pages: the HTML manuals of Debian documentation packages.
tests+=(python3-html5lib python3.11-doc postgresql-doc-15 apache2-doc debian-reference-en debian-reference-ja)

want_locale=false
case "${1:-}" in
  --cli) packages=("${cli[@]}") ;;
  --window) packages=("${cli[@]}" "${window[@]}") ;;
  --package) packages=("${cli[@]}" "${window[@]}" "${package[@]}") ;;
  -*) echo "install-deps.sh: unknown option '$1' (--cli, --window, --package)" >&2; exit 2 ;;
  "") packages=("${cli[@]}" "${window[@]}" "${package[@]}" "${tests[@]}"); want_locale=true ;;
  *) packages=("$@") ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The command line's Japanese messages are tested under this locale.
locale_missing=false
if $want_locale && ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then
  locale_missing=true
fi
[ ${#missing[@]} -eq 0 ] && ! $locale_missing && exit 0

# Installing needs root: as root apt-get runs as it is, otherwise through sudo
# (scripts/as-root.sh); without either the script names what to install.
if ! "$here/as-root.sh" --can; then
  echo "Installing needs root or sudo. As root, run:" >&2
  [ ${#missing[@]} -eq 0 ] || echo "  apt-get install ${missing[*]}" >&2
  $locale_missing && echo "  localedef -i ja_JP -f UTF-8 ja_JP.UTF-8" >&2
  exit 1
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing ${#missing[@]} packages: ${missing[*]}"
  "$here/as-root.sh" env DEBIAN_FRONTEND=noninteractive apt-get update
  "$here/as-root.sh" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
if $locale_missing; then
  echo "Generating the locale ja_JP.UTF-8"
  "$here/as-root.sh" localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi
