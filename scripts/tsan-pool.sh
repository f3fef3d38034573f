#!/usr/bin/env bash
# The conversion run's tests, the pool's among them, under ThreadSanitizer:
# the core and the test built into one program with clang, apart from the
# build trees. Usage: scripts/tsan-pool.sh [OUTDIR]   (default: build-tsan)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-tsan}
mkdir -p "$out"
clang++ -std=c++20 -g -O1 -fsanitize=thread -D_GNU_SOURCE -DZORMIN_VERSION='"tsan"' -I. -Itests \
  core/file_io.cpp core/open_folder.cpp core/ordered_work.cpp core/unified_diff.cpp \
  convert/tag_scan.cpp convert/unit_scan.cpp convert/charset.cpp convert/text_convert.cpp convert/convert_file.cpp \
  convert/binary_check.cpp convert/xhtml_check.cpp folder/file_list.cpp folder/conversion_run.cpp folder/name_case.cpp \
  folder/folder_tree.cpp tests/conversion_run_test.cpp -lgtest -lgtest_main -pthread -o "$out/conversion_run_test"
TSAN_OPTIONS=halt_on_error=1 "$out/conversion_run_test"
