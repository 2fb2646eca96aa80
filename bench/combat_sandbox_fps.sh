#!/usr/bin/env bash
# Offscreen frame rate of the practice fight at 1280x720: runs the game for a short and a long stretch of
# frames and divides the difference, so start-up and the scene load drop out.
# Usage: bench/combat_sandbox_fps.sh [build dir, default build/release]
set -euo pipefail
cd "$(dirname "$0")/.."
game="${1:-build/release}/skycut"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
run() {
    local start end
    start=$(date +%s.%N)
    "$game" --offscreen --size 1280x720 --scene combat_sandbox --frames "$1" --data-dir "$data" >/dev/null 2>&1
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}
short=$(run 60)
long=$(run 360)
echo "combat_sandbox offscreen 1280x720: $(echo "300 / ($long - $short)" | bc -l | xargs printf '%.1f') frames per second"
