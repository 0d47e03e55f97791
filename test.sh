#!/usr/bin/env bash
# Builds and runs every test. `./test.sh` uses the default build; `./test.sh asan`
# and `./test.sh tsan` run the same tests under the sanitizers; `./test.sh wine` runs
# the item's cross build and its comparison under Wine alone (tests/wine/run.sh).
set -euo pipefail
cd "$(dirname "$0")"
preset="${1:-default}"
if [ "$preset" = "wine" ]; then
  exec tests/wine/run.sh
fi

scripts/ensure-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
