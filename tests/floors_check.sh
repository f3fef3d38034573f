#!/usr/bin/env bash
# The floors of the core use only the floors below them: messages/ nothing,
# text/ messages/, files/ text/ and messages/, work/ and settings/ files/ and
# below; the two front ends, cli/ and app/, never each other. text/ makes no
# call of the file system: it includes none of the system's file headers.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
allowed() {
  case "$1" in
    messages) echo "messages" ;;
    text) echo "messages text" ;;
    files) echo "messages text files" ;;
    work) echo "messages text files work" ;;
    settings) echo "messages text files settings" ;;
    cli) echo "messages text files work settings cli" ;;
    app) echo "messages text files work settings app" ;;
  esac
}
for floor in messages text files work settings cli app; do
  ok=" $(allowed "$floor") "
  while IFS=: read -r file line include; do
    target=${include#*\"}
    target=${target%%/*}
    case "$target" in *.h|*.inl) continue ;; esac  # beside the file: same floor
    if [[ "$ok" != *" $target "* ]]; then
      echo "$file:$line: $floor/ includes from $target/" >&2
      status=1
    fi
  done < <(grep -n '^#include "' "$floor"/* 2>/dev/null || true)
done
if grep -n '^#include <\(fcntl\|unistd\|dirent\|sys/stat\|sys/mman\|stdio\)\.h>\|^#include <\(cstdio\|fstream\|filesystem\)>' text/* >&2; then
  echo "text/ includes a header of the file system" >&2
  status=1
fi
exit "$status"
