#!/usr/bin/env bash
# The Debian packages are reproducible: made twice from the same build, a
# second apart, they are the same bytes, and the files in them carry the time
# of the last commit (SOURCE_DATE_EPOCH, when that is not set already).
# Usage: reproducible_package_test.sh BUILD_DIR HAVE_WINDOW(0|1)
. "$(dirname "$0")/shell_check.sh"

unset SOURCE_DATE_EPOCH
for n in 1 2; do
  [ "$n" = 1 ] || sleep 1  # a package made later would carry a later time
  if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$root/$n" >"$root/cpack.log" 2>&1; then
    cat "$root/cpack.log"
    echo "FAIL: cpack -G DEB"
    exit 1
  fi
done
debs=("$root"/1/*.deb)
[ "${#debs[@]}" -eq $((1 + have_window)) ] || fail "packages made: ${debs[*]##*/}"
for deb in "${debs[@]}"; do
  cmp -s "$deb" "$root/2/${deb##*/}" || fail "${deb##*/} differs between two builds"
done

source_dir=$(cd "$(dirname "$0")/.." && pwd)
if commit_time=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null); then
  dpkg-deb --extract "$root/1/zormin-cli_"*.deb "$root/tree"
  for path in usr/bin/zormin-cli usr/share/doc/zormin-cli/copyright usr/share/man/man1; do
    [ "$(stat -c %Y "$root/tree/$path")" = "$commit_time" ] ||
      fail "$path carries $(date -u -d @"$(stat -c %Y "$root/tree/$path")"), not the last commit's time"
  done
else
  echo "note: not a git checkout: the packages' times are not the last commit's"
fi
[ "$failures" -eq 0 ] || exit 1
echo "${debs[*]##*/}: the same bytes from two builds"
