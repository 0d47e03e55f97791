#!/usr/bin/env bash
# The Wine stage: builds the item for a desktop Windows (presets win64 and win32,
# each checking the DLL's exports and imports), runs the 64-bit DLL under Wine on a
# 16-bit 480 x 640 Xvfb screen through the Win32 test host, and compares what it
# drew with the emulated device (wine_compare_tests). The Wine prefix lives in the
# build folder and is made once; every step has a time limit.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

scripts/ensure-deps.sh wine

echo "--- building the emulated device's tools and the comparison"
cmake --preset default >/dev/null
cmake --build --preset default -j 4 --target wine_compare_tests clvtool sample_clocks zentick
for preset in win64 win32; do
  echo "--- building zentick.dll for $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j 4
done

stage=$root/build-win64/wine
work=$stage/work
out=$stage/out
rm -rf "$work" "$out"
mkdir -p "$work" "$out"

# The item and its folder: the DLL, the shell stand-in, the sample clocks, and clock
# files for the failures the item shows in colour.
cp build-win64/bin/zentick.dll build-win64/bin/aygshell.dll "$work/"
cp build/device/Windows/*.clv "$work/"
printf 'VCLX' > "$work/BadMagic.clv"          # magenta: not "VCLK"
printf 'VCLK\001' > "$work/BadFormat.clv"     # orange: the format byte is not 0xFE
printf 'VCLK\376\001' > "$work/Short.clv"     # yellow: the header ends early

# Every sample clock at each alignment (left, centre, right, with and without a
# margin) with the second hand, and centred without it; times that turn the hands
# through all quarters.
times=(10:08:37 03:47:12 07:22:51 11:59:59 00:00:00 06:30:15 09:41:03 01:15:45)
{
  echo "# NAME CLOCK XPOSITION SECONDS TIME"
  n=0
  for clock in build/device/Windows/*.clv; do
    name=$(basename "$clock" .clv)
    for position in 1 0 -1 12 -7; do
      echo "${name}_x${position} $name $position 1 ${times[$((n % ${#times[@]}))]}"
      n=$((n + 1))
    done
    echo "${name}_noseconds $name 0 0 ${times[$((n % ${#times[@]}))]}"
    n=$((n + 1))
  done
  echo "red_missing Missing 0 1 10:08:37"
  echo "red_nokey - 0 1 10:08:37"
  echo "magenta BadMagic 0 1 10:08:37"
  echo "orange BadFormat 0 1 10:08:37"
  echo "yellow Short 0 1 10:08:37"
  echo "options dialog $(basename "$(ls build/device/Windows/*.clv | tail -n 1)" .clv)"
} > "$work/plan.txt"

export WINEPREFIX=$stage/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no .NET or HTML engine installers
xvfb_pid=""
cleanup() {
  timeout 30 wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# A screen of the device's depth, on a display number Xvfb picks itself.
Xvfb -displayfd 3 -screen 0 480x640x16 -nolisten tcp 3>"$stage/display" >"$stage/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$stage/display" ] && break; sleep 0.1; done
[ -s "$stage/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$stage/display")"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "--- making the Wine prefix"
  timeout 300 wineboot -i >"$stage/wineboot.log" 2>&1 || { cat "$stage/wineboot.log" >&2; exit 1; }
  timeout 60 wineserver -w || true
fi

echo "--- running zentick.dll under Wine ($(wine --version))"
timeout 300 wine build-win64/bin/zentick_wine_host.exe "$(winepath -w "$work")" "$(winepath -w "$out")"
echo "--- $(grep -c '^case' "$out/results.txt") cases drawn; comparing with the emulated device"
ZENTICK_WINE_RESULTS=$out ZENTICK_WINE_WORK=$work timeout 300 build/bin/wine_compare_tests
