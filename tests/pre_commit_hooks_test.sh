#!/usr/bin/env bash
# The hooks of .pre-commit-hooks.yaml as a site kept in git uses them, with
# the configuration the README gives: the hooks' repository a local clone,
# `rev:` a commit of it. zormin-lower and zormin-upper convert a staged page
# in the wrong case, so that the commit fails once and passes once the page
# is added again; the -check hooks fail on it every time and change nothing.
# Usage: pre_commit_hooks_test.sh ZORMIN_CLI
set -uo pipefail
cli=$1
source_dir=$(cd "$(dirname "$0")/.." && pwd)
for tool in git pre-commit; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Nothing of the user's: a home, git settings and pre-commit's cache of our own.
export HOME=$root/home PRE_COMMIT_HOME=$root/cache GIT_CONFIG_NOSYSTEM=1
export GIT_AUTHOR_NAME=Test GIT_AUTHOR_EMAIL=test@example.org GIT_COMMITTER_NAME=Test GIT_COMMITTER_EMAIL=test@example.org
mkdir -p "$HOME"
# zormin-cli as installed: found on PATH.
PATH=$(cd "$(dirname "$cli")" && pwd):$PATH

# The hooks' repository, as a clone of this one holds them.
hooks=$root/zormin
git init -q "$hooks"
cp "$source_dir/.pre-commit-hooks.yaml" "$hooks/"
git -C "$hooks" add .pre-commit-hooks.yaml
git -C "$hooks" commit -q -m hooks
rev=$(git -C "$hooks" rev-parse HEAD)

upper='<HTML><BODY CLASS=Top>
<P>Hello</P></BODY></HTML>
'
lower='<html><body class=Top>
<p>Hello</p></body></html>
'
linked='<A HREF="Notes.TXT">notes</A>
'
cases=(
  # hook | page staged | page after the first commit | does the second commit pass
  "zormin-lower|$upper|$lower|yes"
  "zormin-upper|$lower|$upper|yes"
  "zormin-lower-check|$upper|$upper|no"
  "zormin-upper-check|$lower|$lower|no"
  "zormin-links-check|$linked|$linked|no"
)
for case in "${cases[@]}"; do
  IFS='|' read -r -d '' hook staged after passes <<<"$case"
  passes=${passes%$'\n'}
  site=$root/site-$hook
  git init -q "$site"
  cat >"$site/.pre-commit-config.yaml" <<EOF
repos:
- repo: $hooks
  rev: $rev
  hooks: [{id: $hook}]
EOF
  printf '%s' "$staged" >"$site/index.htm"
  printf '%s' "$staged" >"$site/notes.txt"  # not HTML: never looked at
  (
    cd "$site" || exit 1
    pre-commit install >/dev/null || exit 1
    git add -A
    if git commit -q -m first >"$root/first.log" 2>&1; then
      cat "$root/first.log"
      echo "FAIL: $hook: the first commit passed"
      exit 1
    fi
    # What fails the commit is said: the page changed, or the page named
    # (with the line of the link that finds no file).
    grep -q 'files were modified by this hook\|^index.htm$\|^index.htm:1: "Notes.TXT"' "$root/first.log" ||
      { cat "$root/first.log"; echo "FAIL: $hook: the failure is not explained"; exit 1; }
    [ "$(cat index.htm)" = "${after%$'\n'}" ] || { echo "FAIL: $hook: index.htm is now: $(cat index.htm)"; exit 1; }
    [ "$(cat notes.txt)" = "${staged%$'\n'}" ] || { echo "FAIL: $hook: notes.txt was changed"; exit 1; }
    git add -A
    if git commit -q -m second >"$root/second.log" 2>&1; then
      [ "$passes" = yes ] || { echo "FAIL: $hook: the second commit passed"; exit 1; }
    else
      [ "$passes" = no ] || { cat "$root/second.log"; echo "FAIL: $hook: the second commit failed"; exit 1; }
    fi
  ) || failures=$((failures + 1))
done

[ "$failures" -eq 0 ] || exit 1
echo "the hooks convert or check as the README says"
