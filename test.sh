#!/usr/bin/env bash
# Builds and runs every test. `./test.sh` uses the default build; `./test.sh asan`
# and `./test.sh tsan` run the same tests under the sanitizers.
set -euo pipefail
cd "$(dirname "$0")"
preset="${1:-default}"

scripts/ensure-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
