#!/usr/bin/env bash
# How the tag-case conversion reads real pages: every page of the corpus
# (bench/build-corpus.sh) and of tests/pages converted to lower and to upper
# case, judged as a browser reads them (tests/markup_check.sh). Prints, for
# each case, the pages whose text, values, comments, scripts or doctype
# differ (the target is 0), and the element and attribute names left in the
# other case, with their causes.
# Usage: bench/markup_bench.sh [WORKDIR]   (default bench/out)
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
"$here/tests/markup_check.sh" "$cli" "$work" 1
