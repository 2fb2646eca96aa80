#!/usr/bin/env bash
# The renderer's figures: offscreen frames per second (demo sky and empty scene, software GL on two
# threads) and the peak resident memory of the game running the demo sky for 600 frames.
# Usage: bench/render_bench.sh [build dir, default build/release]
set -euo pipefail
build="${1:-build/release}"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" LP_NUM_THREADS=2 ALSOFT_DRIVERS=null
"$build/bench/render_bench" --benchmark_counters_tabular=true
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
# The windowed game: on the display there is, else in a virtual X server when xvfb-run is installed, else
# (last resort) the same game in its invisible window.
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  run=(env -u SDL_VIDEODRIVER "$build/skycut"); what=windowed
elif command -v xvfb-run >/dev/null; then
  run=(env -u SDL_VIDEODRIVER xvfb-run -a -s "-screen 0 1280x720x24" "$build/skycut"); what="windowed, virtual X server"
else
  run=("$build/skycut" --offscreen); what=offscreen
fi
/usr/bin/time -f "peak resident memory: %M KiB ($what, 600 frames of the demo sky)" \
  "${run[@]}" --frames 600 --data-dir "$data" 2>&1 | grep "peak resident"
