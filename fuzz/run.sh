#!/usr/bin/env bash
# Builds the fuzz preset and fuzzes the clock loader for SECONDS seconds (default 60),
# starting from the corpus in fuzz/corpus/. What the run finds goes to the build folder, never
# into the committed seeds; a crash is left there as crash-* and the script fails.
#   fuzz/run.sh [SECONDS]      ZENTICK_FUZZ_BUILD_DIR overrides the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd)"
seconds="${1:-60}"
case "$seconds" in
  '' | *[!0-9]*) echo "fuzz/run.sh: SECONDS must be a whole number, not '$seconds'" >&2; exit 2 ;;
esac

build="$(realpath -m "${ZENTICK_FUZZ_BUILD_DIR:-$repo/build-fuzz}")"
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target clock_loader_fuzzer

work="$build/fuzz-work"
mkdir -p "$work/corpus"
cd "$work"
exec "$build/bin/clock_loader_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -dict="$repo/fuzz/clockfile.dict" "$work/corpus" "$repo/fuzz/corpus"
