#!/usr/bin/env bash
# Offscreen frame rate of "GamePlay" at 1280x720 while a level is being played (the autoplayer flies and fights):
# runs a short and a long stretch of the same level and divides the difference, so start-up and the scene load drop
# out. Usage: bench/gameplay_fps.sh [level, default 30] [build dir, default build/release]
set -euo pipefail
cd "$(dirname "$0")/.."
level="${1:-30}"
tool="${2:-build/release}/tools/skycut_autoplay"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
shots="$(mktemp -d)"
trap 'rm -rf "$shots"' EXIT
run() {
    local start end
    start=$(date +%s.%N)
    "$tool" --levels "$level" --limit "$1" --screenshot "$shots" --fight-seconds 1000 >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}
short=$(run 1)
long=$(run 6)
echo "GamePlay level $level offscreen 1280x720: $(echo "300 / ($long - $short)" | bc -l | xargs printf '%.1f') frames per second"
