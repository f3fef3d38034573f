# Shared by the benchmark scripts: the folders, the build, timing and
# arithmetic. Sourced with the script's arguments: $1 is the work folder.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(mkdir -p "${1:-$here/bench/out}" && cd "${1:-$here/bench/out}" && pwd)
cli="$here/build/zormin-cli"
rounds=${ROUNDS:-5}
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" >/dev/null
# The HTML corpus, made once in $work/corpus.
"$here/bench/build-corpus.sh" "$work"

# shellcheck source=bench/common.sh
. "$here/bench/common.sh"
