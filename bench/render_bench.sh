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
# With a display (DISPLAY or WAYLAND_DISPLAY set) this measures the real window; without one, the
# same game in its invisible window.
mode=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then mode=(--offscreen); else unset SDL_VIDEODRIVER; fi
/usr/bin/time -f "peak resident memory: %M KiB (${mode[*]:-windowed}, 600 frames of the demo sky)" \
  "$build/skycut" "${mode[@]}" --frames 600 --data-dir "$data" 2>&1 | grep "peak resident"
