#!/usr/bin/env bash
# Converts real pages to lower and to upper case, as a filter and by
# `run -r`, and judges every conversion as a browser reads it
# (tests/html_tree_check.py, html5lib): nothing but the case of element and
# attribute names may change, no name may be left in the other case, and the
# filter and the run must write the same bytes. The pages: those of
# tests/pages in UTF-8, Shift_JIS, EUC-JP and ISO-2022-JP, every EVERY-th
# page of the Debian documentation packages' manuals (bench/build-corpus.sh),
# where those are installed, and a legacy copy of each with its names in
# upper case.
# Usage: tests/markup_check.sh ZORMIN_CLI WORKDIR [EVERY]   (EVERY 1: all pages)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cli=$(realpath "${1:?usage: markup_check.sh ZORMIN_CLI WORKDIR [EVERY]}")
work=$(mkdir -p "${2:?usage: markup_check.sh ZORMIN_CLI WORKDIR [EVERY]}" && cd "$2" && pwd)
every=${3:-1}
python=/usr/bin/python3
if ! "$python" -c 'import html5lib' 2>/dev/null; then
  echo "html5lib is not installed (Debian's python3-html5lib): nothing judged" >&2
  exit 77
fi

pages="$work/pages"
rm -rf "$pages" "$work/out" "$work/legacy"
mkdir -p "$pages/utf-8"
cp "$here"/tests/pages/*.htm "$pages/utf-8/"
# The same pages declared and written in each legacy encoding (CP932 for
# Shift_JIS, as Japanese Windows writes it).
for enc in Shift_JIS EUC-JP ISO-2022-JP; do
  mkdir -p "$pages/$enc"
  for f in "$here"/tests/pages/*.htm; do
    sed "s/UTF-8/$enc/" "$f" | iconv -f UTF-8 -t "$([ "$enc" = Shift_JIS ] && echo CP932 || echo "$enc")" \
      >"$pages/$enc/$(basename "$f")"
  done
done
documentation=(/usr/share/doc/python3.11/html /usr/share/doc/postgresql-doc-15/html
  /usr/share/doc/apache2-doc/manual /usr/share/debian-reference)
if ls -d "${documentation[@]}" >/dev/null 2>&1; then
  "$here/bench/build-corpus.sh" "$work" >/dev/null
  (cd "$work/corpus" && find . -type f | sort | awk -v n="$every" 'NR % n == 0') | while IFS= read -r f; do
    mkdir -p "$pages/debian/$(dirname "$f")"
    cp "$work/corpus/$f" "$pages/debian/$f"
  done
else
  echo "The Debian documentation packages are not installed: only the pages of tests/pages are judged." >&2
fi
"$python" "$here/tests/html_tree_check.py" --legacy "$pages" "$work/legacy"
mv "$work/legacy" "$pages/legacy"
echo "$(find "$pages" -type f | wc -l) pages, $(du -sb "$pages" | cut -f1) bytes"

failed=0
# Runs "$@" and fails the check unless it exits 0, or 1 with only messages
# that an XHTML page was left alone (upper case without --force).
converts() {
  local status=0 err
  err=$("$@" 2>&1 >/dev/null) || status=$?
  if [ "$status" -ne 0 ] && { [ "$status" -ne 1 ] || grep -v 'XHTML: upper-case names would make it invalid' <<<"$err" | grep -q .; }; then
    echo "$* exited with $status: $err" | head -5 >&2
    failed=1
  fi
}
for case in lower upper forced-upper; do
  options=(--"${case#forced-}")
  [ "$case" = forced-upper ] && options+=(--force)
  out="$work/out/$case"
  echo "${options[*]}:"
  mkdir -p "$out/filter"
  (cd "$pages" && find . -type f) | while IFS= read -r f; do
    mkdir -p "$out/filter/$(dirname "$f")"
    LC_ALL=C "$cli" tags "${options[@]}" <"$pages/$f" >"$out/filter/$f" 2>>"$out/filter.err" || true
  done
  if grep -v 'XHTML: upper-case names would make it invalid' "$out/filter.err" 2>/dev/null | grep -q .; then
    echo "the filter failed:" >&2
    head -5 "$out/filter.err" >&2
    failed=1
  fi
  cp -r "$pages" "$out/run"
  converts env LC_ALL=C "$cli" run "${options[@]}" --all -r --type '*.*' --yes --quiet "$out/run"
  "$python" "$here/tests/html_tree_check.py" --case "${case#forced-}" --same "$out/filter" \
    "$pages" "$out/run" || failed=1
done
exit "$failed"
