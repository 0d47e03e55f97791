#!/usr/bin/env bash
# Builds the fuzz preset and fuzzes every parser, SECONDS seconds in all (default
# 60), shared evenly among the targets; names after SECONDS run only those targets.
# Each starts from its seeds in the repository (fuzz/corpus/ for the clock loader,
# fuzz/seeds/TARGET/ for the others). What a run finds goes to the build folder,
# never into the committed seeds; a crash is left there as crash-* and the script
# fails once every target has had its turn.
#   fuzz/run.sh [SECONDS [TARGET...]]   ZENTICK_FUZZ_BUILD_DIR overrides the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd)"
seconds="${1:-60}"
case "$seconds" in
  '' | *[!0-9]*) echo "fuzz/run.sh: SECONDS must be a whole number, not '$seconds'" >&2; exit 2 ;;
esac
shift || true

all=(clock_loader clock_session render_paths reg_file manifest png dialog_template device_path)
targets=("${@:-${all[@]}}")
if [ $# -eq 0 ]; then targets=("${all[@]}"); fi
for target in "${targets[@]}"; do
  case " ${all[*]} " in
    *" $target "*) ;;
    *) echo "fuzz/run.sh: no target '$target'; the targets are ${all[*]}" >&2; exit 2 ;;
  esac
done

share=$(( seconds / ${#targets[@]} ))
if [ "$share" -lt 1 ]; then share=1; fi

build="$(realpath -m "${ZENTICK_FUZZ_BUILD_DIR:-$repo/build-fuzz}")"
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target $(printf '%s_fuzzer ' "${targets[@]}")

failed=()
for target in "${targets[@]}"; do
  work="$build/fuzz-work/$target"
  mkdir -p "$work/corpus"
  seeds=("$repo/fuzz/seeds/$target")
  options=()
  case "$target" in
    clock_loader) seeds=("$repo/fuzz/corpus") ;;
    clock_session) seeds+=("$repo/fuzz/corpus") ;;
  esac
  case "$target" in
    clock_loader | clock_session) options+=(-dict="$repo/fuzz/clockfile.dict") ;;
  esac
  echo "=== $target: ${share}s"
  if ! (cd "$work" && "$build/bin/${target}_fuzzer" -max_total_time="$share" -timeout=10 -rss_limit_mb=2048 \
          -print_final_stats=1 ${options[@]+"${options[@]}"} "$work/corpus" "${seeds[@]}"); then
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz/run.sh: crashes in ${failed[*]} (inputs in $build/fuzz-work/TARGET/)" >&2
  exit 1
fi
