#!/usr/bin/env bash
# Builds the project and runs its main job: the emulated device's Today screen with
# the clock item. Live in a window where a display exists; otherwise a snapshot of
# the screen, whose path is printed. Extra arguments go to todayhost (--help).
set -euo pipefail
cd "$(dirname "$0")"

scripts/ensure-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/todayhost --window "$@"
fi
snapshot="$PWD/build/today-screen.png"
build/bin/todayhost --snapshot "$snapshot" "$@" >/dev/null
echo "No display here: the Today screen as it shows now is in $snapshot"
echo "(for a live window run ./run.sh under a display, e.g. xvfb-run ./run.sh, or see build/bin/todayhost --help)"
