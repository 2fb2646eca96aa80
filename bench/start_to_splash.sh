#!/usr/bin/env bash
# Start of the game to its first drawn splash frame: runs the game for one frame of the splash, offscreen
# (software GL, as a window would draw) and headless, and reports the best of several runs of the whole process.
# The figure includes the process's exit, so it is an upper bound on start to first frame.
# Usage: bench/start_to_splash.sh [build dir, default build/release] [runs, default 10]
set -euo pipefail
cd "$(dirname "$0")/.."
game="${1:-build/release}/skycut"
runs="${2:-10}"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
best() {
    local mode="$1" b="" t start end
    for _ in $(seq "$runs"); do
        start=$(date +%s%N)
        "$game" "$mode" --scene Splash --frames 1 --data-dir "$data" >/dev/null 2>&1
        end=$(date +%s%N)
        t=$(((end - start) / 1000000))
        if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
    done
    echo "$b"
}
echo "start to first splash frame, offscreen 1280x720: $(best --offscreen) ms (goal 200 ms)"
echo "start to first splash frame, headless: $(best --headless) ms (goal 30 ms)"
