#!/usr/bin/env bash
# What the running clock costs when nobody touches it:
#  - the live host: todayhost --window under a virtual X display, its CPU time over
#    SECONDS seconds of real time (after a warm-up) as a percentage of one core;
#  - the device without a window: the CPU time that a minute of device time adds to
#    a snapshot run (todayhost --snapshot --after 60 against --after 0), per device
#    minute, the median of RUNS runs.
# Usage: bench/idle_cpu.sh [--seconds N] [--runs N] [--minutes N] [--bin DIR] [--clock NAME]
#        bench/idle_cpu.sh --instructions [--bin DIR] [--clock NAME]
# (--minutes: device minutes per device run, 10 by default; more weigh start-up less;
#  --instructions: only the user-space instructions that two device minutes add, per
#  device minute, counted by callgrind (needs valgrind), steadier than times)
# Needs Xvfb (xvfb package). Works on a temporary device root laid out by
# todayhost --reset-device from the build's device folder.
set -euo pipefail

seconds=60
runs=5
minutes=10
bin=""
clock=Meridian
warmup=3
instructions=0

usage() {
  sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'
}

while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --minutes) minutes="$2"; shift 2 ;;
    --bin) bin="$2"; shift 2 ;;
    --clock) clock="$2"; shift 2 ;;
    --instructions) instructions=1; shift ;;
    -h|--help) usage; exit 0 ;;
    *) echo "idle_cpu.sh: unknown argument '$1' (see --help)" >&2; exit 1 ;;
  esac
done

here="$(cd "$(dirname "$0")/.." && pwd)"
[ -n "$bin" ] || bin="$here/build/bin"
todayhost="$bin/todayhost"
[ -x "$todayhost" ] || { echo "idle_cpu.sh: no $todayhost (build first)" >&2; exit 1; }
if [ "$instructions" = 1 ]; then
  command -v valgrind >/dev/null || { echo "idle_cpu.sh: valgrind is not installed (apt-get install valgrind)" >&2; exit 1; }
else
  command -v Xvfb >/dev/null || { echo "idle_cpu.sh: Xvfb is not installed (apt-get install xvfb)" >&2; exit 1; }
fi

work="$(mktemp -d)"
xvfb_pid=""
host_pid=""
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export CE_DEVICE_ROOT="$work/device"
mkdir -p "$CE_DEVICE_ROOT"
"$todayhost" --reset-device --snapshot "$work/first.png" >/dev/null
if [ "$clock" != Meridian ]; then
  "$bin/cereg" set 'HKLM\Software\Microsoft\Today\Items\Orvane Velmora Clock' ClockFileName REG_SZ "$clock" >/dev/null
fi

# ---- Instructions (callgrind) -------------------------------------------------
# The same device time every run: a fixed start, 120 device seconds against none.
if [ "$instructions" = 1 ]; then
  counted() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$todayhost" --snapshot "$work/i.png" --start 10:00:30 \
      --after "$1" 2>&1 >/dev/null | awk '/Collected :/ { print $NF }'
  }
  echo "instructions: callgrind of 120 device seconds against none..." >&2
  with="$(counted 120)"
  without="$(counted 0)"
  awk -v a="$with" -v b="$without" 'BEGIN { printf "device without a window: %.2f M instructions per device minute\n", (a - b) / 2 / 1e6 }'
  exit 0
fi

ticks="$(getconf CLK_TCK)"
# User plus system time of a process, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# ---- The live host ----------------------------------------------------------
echo "live host: ${seconds} s under Xvfb after ${warmup} s of warm-up..." >&2
display=""
for n in $(seq 91 120); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "idle_cpu.sh: no free X display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
DISPLAY="$display" "$todayhost" --window >/dev/null 2>"$work/host.err" &
host_pid=$!
sleep "$warmup"
kill -0 "$host_pid" 2>/dev/null || { echo "idle_cpu.sh: todayhost ended early:" >&2; cat "$work/host.err" >&2; exit 1; }
before="$(cpu_ticks "$host_pid")"
sleep "$seconds"
after="$(cpu_ticks "$host_pid")"
rss_kb="$(awk '/VmRSS/ { print $2 }' "/proc/$host_pid/status")"
kill "$host_pid"; wait "$host_pid" 2>/dev/null || true; host_pid=""
kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null || true; xvfb_pid=""
live_percent="$(awk -v t=$((after - before)) -v hz="$ticks" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * t / hz / s }')"

# ---- The device without a window -------------------------------------------
# Milliseconds of CPU (user + system) of one command: `times` in a subshell of
# its own reports what that subshell's children used.
cpu_of() {
  ( "$@" >/dev/null; times ) | tail -1 | awk '{
    total = 0
    for (i = 1; i <= 2; ++i) { split($i, p, "m"); sub("s", "", p[2]); total += p[1] * 60 + p[2] }
    printf "%.1f", total * 1000 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Each run lets several device minutes pass, so that start-up's noise weighs less.
echo "device: ${runs} runs of ${minutes} device minutes against none..." >&2
extra=()
for _ in $(seq "$runs"); do
  with="$(cpu_of "$todayhost" --snapshot "$work/a.png" --after $((minutes * 60)))"
  without="$(cpu_of "$todayhost" --snapshot "$work/b.png" --after 0)"
  extra+=("$(awk -v a="$with" -v b="$without" -v m=$minutes 'BEGIN { printf "%.2f", (a - b) / m }')")
done
device_ms="$(printf '%s\n' "${extra[@]}" | median)"

echo "live host, clock $clock: ${live_percent} % of one core over ${seconds} s (resident ${rss_kb} KiB at the end)"
echo "device without a window: ${device_ms} ms of CPU per device minute (median of ${runs}: ${extra[*]})"
