#!/usr/bin/env bash
# Builds the project and runs its main job on the emulated device.
set -euo pipefail
cd "$(dirname "$0")"

scripts/ensure-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
exec build/bin/cereg query "$@"
