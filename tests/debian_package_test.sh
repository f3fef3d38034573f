#!/usr/bin/env bash
# Makes the Debian packages from the build with cpack, in a temporary folder,
# and checks their control fields, their contents and what lintian says of
# them: zormin-cli (the command line, no GUI library) and, when the window is
# built, zormin (the window). Where dpkg may install, both are installed and
# removed again.
# Usage: debian_package_test.sh BUILD_DIR HAVE_WINDOW(0|1)
. "$(dirname "$0")/shell_check.sh"

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$root" >"$root/cpack.log" 2>&1; then
  cat "$root/cpack.log"
  echo "FAIL: cpack -G DEB"
  exit 1
fi
version=$("$build/zormin-cli" --version | awk '{print $2}')
arch=$(dpkg --print-architecture)
cli_deb=$root/zormin-cli_${version}_$arch.deb
window_deb=$root/zormin_${version}_$arch.deb
[ -f "$cli_deb" ] || { ls "$root"; echo "FAIL: no $(basename "$cli_deb")"; exit 1; }
debs=("$cli_deb")
if [ "$have_window" = 1 ]; then
  [ -f "$window_deb" ] || { ls "$root"; echo "FAIL: no $(basename "$window_deb")"; exit 1; }
  debs+=("$window_deb")
else
  echo "note: the window program is not built; only zormin-cli is packaged"
fi

app_id=org.example.Zormin
# Checks the package $1 named $2: its fields, that it holds every path given
# after it, and that nothing in it is owned by another than root.
check_package() {
  local deb=$1 name=$2
  shift 2
  field() { dpkg-deb --field "$deb" "$1"; }
  [ "$(field Package)" = "$name" ] || fail "Package: $(field Package)"
  [ "$(field Version)" = "$version" ] || fail "$name Version: $(field Version)"
  [ "$(field Section)" = text ] || fail "$name Section: $(field Section)"
  [[ $(field Maintainer) == *@* ]] || fail "$name Maintainer: $(field Maintainer)"
  [ "$(field Description | wc -l)" -gt 2 ] || fail "$name: the description has no long part"
  # Computed from the binaries, not written by hand.
  for lib in libc6 libstdc++6; do
    [[ $(field Depends) == *"$lib ("* ]] || fail "$name Depends lacks $lib: $(field Depends)"
  done
  dpkg-deb --contents "$deb" >"$root/contents.$name"
  local path
  for path in "$@"; do
    grep -q " $path\$" "$root/contents.$name" || fail "$name lacks $path"
  done
  awk '$2 != "root/root" { print "FAIL: not owned by root: " $0; bad = 1 } END { exit bad }' "$root/contents.$name" ||
    failures=$((failures + 1))
  ! grep -q ' \./usr/local/' "$root/contents.$name" || fail "$name installs under /usr/local"
}

check_package "$cli_deb" zormin-cli \
  ./usr/bin/zormin-cli \
  ./usr/share/man/man1/zormin-cli.1.gz \
  ./usr/share/bash-completion/completions/zormin-cli \
  ./usr/share/doc/zormin-cli/copyright \
  ./usr/share/doc/zormin-cli/changelog.gz \
  ./usr/share/locale/ja/LC_MESSAGES/zormin-cli.mo
# The command line alone pulls in no GUI library.
depends=$(dpkg-deb --field "$cli_deb" Depends)
for gui in libwx libgtk libgdk libglib libgio libx11; do
  [[ $depends != *"$gui"* ]] || fail "zormin-cli depends on $gui: $depends"
done
! grep -q 'bin/zormin$\|applications/\|icons/' "$root/contents.zormin-cli" || fail "zormin-cli holds the window's files"
# Its Japanese messages need a generated locale.
[[ $(dpkg-deb --field "$cli_deb" Suggests) == *locales* ]] || fail "zormin-cli does not suggest locales"

if [ "$have_window" = 1 ]; then
  check_package "$window_deb" zormin \
    ./usr/bin/zormin \
    ./usr/share/man/man1/zormin.1.gz \
    ./usr/share/doc/zormin/copyright \
    ./usr/share/doc/zormin/changelog.gz \
    ./usr/share/applications/$app_id.desktop \
    ./usr/share/metainfo/$app_id.metainfo.xml \
    ./usr/share/icons/hicolor/48x48/apps/$app_id.png \
    ./usr/share/icons/hicolor/scalable/apps/$app_id.svg
  depends=$(dpkg-deb --field "$window_deb" Depends)
  [[ $depends == *"zormin-cli (= $version)"* ]] || fail "zormin does not depend on zormin-cli: $depends"
  [[ $depends == *fonts-ipafont-gothic* ]] || fail "zormin does not depend on fonts-ipafont-gothic: $depends"
  [[ $depends == *wx3.2-i18n* ]] || fail "zormin does not depend on wx3.2-i18n: $depends"
  # No file in both: the two install side by side.
  comm -12 <(awk '$1 !~ /^d/ {print $NF}' "$root/contents.zormin-cli" | sort) \
    <(awk '$1 !~ /^d/ {print $NF}' "$root/contents.zormin" | sort) >"$root/both"
  [ ! -s "$root/both" ] || fail "files in both packages: $(tr '\n' ' ' <"$root/both")"
fi

# The packaged program runs (stripped, from where the package puts it).
dpkg-deb --extract "$cli_deb" "$root/tree"
[ "$("$root/tree/usr/bin/zormin-cli" --version)" = "zormin-cli $version" ] || fail "the packaged zormin-cli does not run"

# lintian: nothing to say but notes on what only root can check.
for deb in "${debs[@]}"; do
  # lintian leaves a cache folder in TMPDIR: ours, removed with it.
  TMPDIR=$root lintian --fail-on error,warning,info --info "$deb" >"$root/lintian" 2>&1
  status=$?
  grep -v 'root privileges' "$root/lintian"
  [ "$status" -eq 0 ] || fail "lintian finds something in $(basename "$deb")"
done

# Installed and removed for real, where dpkg may (root) and neither package
# is installed already; one such test at a time on a machine (a lock).
if [ -d /run/lock ] && [ "$(id -u)" -eq 0 ] && exec 9>>/run/lock/zormin-package-test.lock; then
  flock --timeout 300 9 || echo "note: waited 5 minutes for another package test"
fi
if [ "$(id -u)" -eq 0 ] && ! dpkg-query -W zormin-cli zormin >/dev/null 2>&1; then
  if dpkg -i "${debs[@]}" >"$root/dpkg.log" 2>&1; then
    [ "$(/usr/bin/zormin-cli --version)" = "zormin-cli $version" ] || fail "the installed zormin-cli does not run"
    [ "$have_window" = 0 ] || [ "$(/usr/bin/zormin --version)" = "zormin $version" ] ||
      fail "the installed zormin does not answer --version"
    [ "$have_window" = 0 ] || ! dpkg -r zormin-cli >"$root/dpkg-r.log" 2>&1 ||
      fail "zormin-cli could be removed while zormin needs it"
  else
    cat "$root/dpkg.log"
    fail "dpkg -i ${debs[*]##*/}"
  fi
  dpkg -r zormin zormin-cli >>"$root/dpkg.log" 2>&1 || { cat "$root/dpkg.log"; fail "dpkg -r"; }
  ! dpkg-query -W zormin-cli zormin 2>/dev/null | grep -q . ||
    fail "still installed after dpkg -r: $(dpkg-query -W zormin-cli zormin 2>&1)"
  [ ! -e /usr/bin/zormin-cli ] && [ ! -e /usr/bin/zormin ] || fail "programs left behind by dpkg -r"
else
  echo "note: not root, or a zormin package is installed already: the packages are not installed here"
fi

[ "$failures" -eq 0 ] || exit 1
echo "$(printf '%s ' "${debs[@]##*/}")complete; lintian finds nothing"
