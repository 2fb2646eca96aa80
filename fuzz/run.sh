#!/usr/bin/env bash
# Runs one fuzzer for a while: fuzz/run.sh NAME SECONDS [libFuzzer options...]
#   NAME     a target of fuzz/CMakeLists.txt (driver_fuzz, prefs_fuzz, ...), built with the fuzz preset
#   SECONDS  how long to run
# The growing corpus is kept in build/fuzz/work/NAME (started from fuzz/corpus/NAME), crashes and their inputs in
# build/fuzz/findings/NAME. Undefined behaviour and address faults stop the run with a report.
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:?usage: fuzz/run.sh NAME SECONDS [libFuzzer options...]}
seconds=${2:?usage: fuzz/run.sh NAME SECONDS [libFuzzer options...]}
shift 2
bin=build/fuzz/fuzz/$name
[[ -x $bin ]] || { echo "$bin is missing: cmake --preset fuzz && cmake --build --preset fuzz" >&2; exit 2; }
work=build/fuzz/work/$name
findings=build/fuzz/findings/$name
mkdir -p "$work" "$findings"
seeds=fuzz/corpus/$name
[[ $name == scene_loader_fuzz ]] && seeds=fuzz/corpus
find "$seeds" -maxdepth 1 -type f -exec cp -n {} "$work/" \;
dict=fuzz/$name.dict
[[ $name == scene_loader_fuzz ]] && dict=fuzz/scene.dict
extra=()
if [[ $name == font_fuzz ]]; then
  # The game's own font is the best seed; it comes from fonts-dejavu-core and is not kept in the repository.
  cp -n /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$work/" 2>/dev/null || true
  extra+=(-max_len=800000)
fi
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
exec "$bin" -dict="$dict" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
  -print_final_stats=1 -artifact_prefix="$findings/" "${extra[@]}" "$@" "$work"
