#!/usr/bin/env bash
# Builds what the main job needs and runs it: the emulated device's Today screen
# with the clock item. Live in a window where a display exists; otherwise (or when
# the display cannot be opened) a snapshot of the screen, whose path is printed.
# Extra arguments go to todayhost (--help). ./test.sh builds and runs the tests.
set -euo pipefail
cd "$(dirname "$0")"

say() { echo "run.sh: $*" >&2; }

scripts/ensure-deps.sh
say "configuring the build in build/"
cmake --preset default >/dev/null
# Only the platform, the item, the Today host with its settings applet and the
# sample clocks, laid out as the device (device_seed depends on them all).
say "building the platform, the clock item, the Today host and the sample clocks"
cmake --build --preset default --target device_seed

snapshot="$PWD/build/today-screen.png"
take_snapshot() {
  build/bin/todayhost --snapshot "$snapshot" "$@" >/dev/null
  echo "The Today screen as it shows now is in $snapshot"
  echo "(for a live window run ./run.sh under a display, e.g. xvfb-run ./run.sh, or see build/bin/todayhost --help)"
}

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  say "opening the Today screen in a window (Q quits)"
  status=0
  build/bin/todayhost --window "$@" || status=$?
  # 2: no display to open a window on (or a bad command line, which the snapshot
  # then reports again).
  [ "$status" -eq 2 ] || exit "$status"
  say "no window could be opened; taking a snapshot instead"
fi
take_snapshot "$@"
