#!/usr/bin/env bash
# Offscreen frame rate of the main menu at 1280x720: runs the menu for a short and a long stretch of frames and
# divides the difference, so start-up and the scene load drop out. LP_NUM_THREADS (software GL's threads) is 2
# unless set, as on a modest phone-class machine.
# Usage: bench/main_menu_fps.sh [build dir, default build/release]
set -euo pipefail
cd "$(dirname "$0")/.."
game="${1:-build/release}/skycut"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
run() {
    local start end
    start=$(date +%s.%N)
    "$game" --offscreen --size 1280x720 --scene MainMenu --frames "$1" --data-dir "$data" >/dev/null 2>&1
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}
short=$(run 60)
long=$(run 660)
echo "MainMenu offscreen 1280x720, LP_NUM_THREADS=$LP_NUM_THREADS: $(echo "600 / ($long - $short)" | bc -l | xargs printf '%.1f') frames per second (goal 120)"
