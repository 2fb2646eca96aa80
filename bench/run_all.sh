#!/usr/bin/env bash
# Every benchmark and frame-rate figure of the game, each taken over several runs and printed as its minimum and
# median beside its goal. Software GL is pinned to two threads (LP_NUM_THREADS=2) and draws offscreen; the
# windowed figures run in a virtual X server when xvfb-run is installed (scripts/install-deps.sh does not need it).
# The floor is a window with a GL context that only clears (bench/gl_floor.cpp), on the same driver.
# Usage: bench/run_all.sh [build dir, default build/release] [runs, default 5] [parts, default fps,start,memory,logic]
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build/release}")"
runs="${2:-5}"
parts=",${3:-fps,start,memory,logic},"
part() { [[ "$parts" == *",$1,"* ]]; }
game="$build/skycut"
floor="$build/bench/gl_floor"
export LP_NUM_THREADS=2 ALSOFT_DRIVERS=null
measure() { python3 bench/measure.py "$@" || true; }
data="$(mktemp -d)"
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$data"
}
trap cleanup EXIT

rows=()
# row NAME UNIT GOAL JSON: one line of the table from measure.py's or bench_json's {"min", "median"}.
row() {
    if [ -z "$4" ]; then
        rows+=("$(printf '%-58s %10s %10s  %-5s %s' "$1" failed - "$2" "$3")")
        echo "${rows[-1]}" >&2
        return
    fi
    rows+=("$(python3 -c 'import json, sys
n, unit, goal, s = sys.argv[1], sys.argv[2], sys.argv[3], json.loads(sys.argv[4])
print("%-58s %10.3f %10.3f  %-5s %s" % (n, s["min"], s["median"], unit, goal))' "$1" "$2" "$3" "$4")")
    echo "${rows[-1]}" >&2
}
# bench_json PROGRAM FILTER COUNTER: min and median over the runs of one Google Benchmark figure (a counter, or
# the real time per iteration when COUNTER is "time"). The runs of one program and filter are made once and every
# counter is read from them, so that the rows of one benchmark (its p50 and its max, say) describe the same runs.
bench_json() {
    local out
    out="$data/bench-$1-$(printf '%s' "$2" | md5sum | cut -c1-12).json"
    [ -s "$out" ] ||
        env SDL_VIDEODRIVER=offscreen "$build/bench/$1" --benchmark_filter="$2" --benchmark_repetitions="$runs" \
            --benchmark_format=json --benchmark_out="$out" --benchmark_out_format=json >/dev/null 2>&1
    python3 - "$out" "$3" <<'PY'
import json, statistics, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type") == "iteration"]
scale = {"ns": 1e-3, "us": 1, "ms": 1e3}
if sys.argv[2] == "time":
    v = [b["real_time"] * scale[b["time_unit"]] for b in runs]
else:
    v = [b[sys.argv[2]] for b in runs]
if not v:
    sys.exit("no benchmark matched")
print(json.dumps({"min": min(v), "median": statistics.median(v)}))
PY
}

# Every shipped scene: the splash the game opens first, then the others.
scenes=()
for s in Splash combat_sandbox GamePlay MainMenu; do [ -f "assets/scenes/$s.json" ] && scenes+=("$s"); done

# ---- frame rate during a fight ----
part fps && row "fps offscreen 1280x720, fight: combat_sandbox" fps ">= 120 (min)" \
    "$(measure fps "$game" combat_sandbox "$runs")"
# A level's fight: the driver steers the kite onto a rival, at the first level and the busiest one; beside
# it the same level with the kite only flying, so that whatever a fight alone costs shows as the gap.
part fps && [ -f assets/scenes/GamePlay.json ] && for level in 1 30; do
    row "fps offscreen 1280x720, fight: GamePlay level $level" fps ">= 120 (min)" \
        "$(measure level-fps "$game" "$level" "$runs")"
    row "fps offscreen 1280x720, flying: GamePlay level $level" fps ">= 120 (min)" \
        "$(measure level-fly "$game" "$level" "$runs")"
    row "longest frame offscreen 1280x720, flying: GamePlay level $level" ms "- (a hitch shows here)" \
        "$(measure level-worst "$game" "$level" "$runs")"
done
# The shipped scenes as they open, and each screen of the menu.
part fps && for s in "${scenes[@]}"; do
    [ "$s" = combat_sandbox ] && continue
    row "fps offscreen 1280x720, as it opens: $s" fps ">= 120 (min)" "$(measure frames "$game" "$s" "$runs")"
done
part fps && [ -f assets/scenes/MainMenu.json ] && for b in KitesButton ReelsButton; do
    row "fps offscreen 1280x720, MainMenu after $b" fps ">= 120 (min)" \
        "$(measure screen "$game" MainMenu "Canvas/MainMenuPanel/$b" "$runs")"
done
# The level selection comes after Play and both shops' Next, as a player first reaches it.
part fps && [ -f assets/scenes/MainMenu.json ] && row "fps offscreen 1280x720, MainMenu level selection" fps \
    ">= 120 (min)" "$(measure screen "$game" MainMenu \
        Canvas/MainMenuPanel/PlayButton,Canvas/KiteShopPanel/NextButton,Canvas/ReelShopPanel/NextButton "$runs")"
part fps && [ -f assets/scenes/GamePlay.json ] && row "fps offscreen 1280x720, GamePlay \"Level Complete\"" fps \
    ">= 120 (min)" "$(measure level-complete "$game" "$runs")"
# The floor: a window that only clears, once waiting for each picture to be drawn, once not (software GL then
# draws nothing at all, so that figure only says what the calls cost).
part fps && row "fps offscreen 1280x720: floor, each frame drawn" fps "-" \
    "$(measure floor-fps "$floor" --wait "$runs")"
part fps && row "fps offscreen 1280x720: floor, never waiting" fps "-" "$(measure floor-fps "$floor" "$runs")"

# ---- start-up to the first frame ----
have_x=""
if (part start || part memory) && command -v Xvfb >/dev/null; then
    Xvfb :97 -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    sleep 1
    kill -0 "$xvfb_pid" 2>/dev/null && have_x=1
fi
# The windowed floor, like the game's windowed rows, ignores an offscreen SDL_VIDEODRIVER from the environment:
# with it, SDL opens no X window and the "windowed" floor was the offscreen one.
part start && if [ -n "$have_x" ]; then
    row "first frame windowed: floor" ms "-" \
        "$(DISPLAY=:97 measure first-frame env -u SDL_VIDEODRIVER "$floor" --frames 1 "$runs")"
fi
part start && row "first frame offscreen: floor" ms "-" \
    "$(SDL_VIDEODRIVER=offscreen measure first-frame "$floor" --offscreen --frames 1 "$runs")"
# Warm: the program cache (programs.bin in the data folder) and the driver's shader cache hold what an earlier
# run of the same scene compiled, as on every start but the first. Cold: a first start, both caches empty.
part start && for s in "${scenes[@]}"; do
    for cache in warm cold; do
        dir="$data"
        [ "$cache" = cold ] && dir=@fresh
        if [ -n "$have_x" ]; then
            row "first frame windowed, $cache caches: $s" ms "<= 200" \
                "$(DISPLAY=:97 measure first-frame env -u SDL_VIDEODRIVER "$game" --scene "$s" --frames 1 --data-dir "$dir" "$runs")"
        fi
        row "first frame offscreen, $cache caches: $s" ms "<= 200" \
            "$(measure first-frame "$game" --offscreen --scene "$s" --frames 1 --data-dir "$dir" "$runs")"
    done
    row "first frame headless: $s" ms "<= 30" \
        "$(measure first-frame "$game" --headless --scene "$s" --frames 1 --data-dir "$data" "$runs")"
done

# ---- peak memory over 600 frames ----
part memory && if [ -n "$have_x" ]; then
    row "peak memory windowed: floor" MiB "-" \
        "$(DISPLAY=:97 measure rss env -u SDL_VIDEODRIVER "$floor" --frames 600 "$runs")"
fi
part memory && row "peak memory offscreen: floor" MiB "-" \
    "$(SDL_VIDEODRIVER=offscreen measure rss "$floor" --offscreen --frames 600 "$runs")"
# For comparison, not a goal: the floor that also draws one flat triangle a frame. Any drawing makes software GL
# page in its compiler and keep compiled code and binning memory that a clear never needs.
part memory && if [ -n "$have_x" ]; then
    row "peak memory windowed: floor drawing a triangle" MiB "-" \
        "$(DISPLAY=:97 measure rss env -u SDL_VIDEODRIVER "$floor" --draw --frames 600 "$runs")"
fi
part memory && row "peak memory offscreen: floor drawing a triangle" MiB "-" \
    "$(SDL_VIDEODRIVER=offscreen measure rss "$floor" --offscreen --draw --frames 600 "$runs")"
part memory && for s in "${scenes[@]}"; do
    if [ -n "$have_x" ]; then
        row "peak memory windowed: $s" MiB "<= floor + 30" \
            "$(DISPLAY=:97 measure rss env -u SDL_VIDEODRIVER "$game" --scene "$s" --frames 600 --data-dir "$data" "$runs")"
    fi
    row "peak memory offscreen: $s" MiB "<= floor + 30" \
        "$(measure rss "$game" --offscreen --scene "$s" --frames 600 --data-dir "$data" "$runs")"
    row "peak memory headless: $s" MiB "<= 20" \
        "$(measure rss "$game" --headless --scene "$s" --frames 600 --data-dir "$data" "$runs")"
done

# ---- engine and game logic (Google Benchmark, $runs repetitions each) ----
# slept / slept_max_us: writes in which the thread itself waited (for the disk or a lock), and the slowest of them.
part logic && for c in p50_us p99_us p999_us max_us over_2ms slept slept_max_us; do
    row "pref write, 100,000 on the main thread: $c" "${c##*_}" "max <= 2000 us, over_2ms = 0" \
        "$(bench_json prefs_bench '^BM_WriteInt/' "$c")"
done
# The same spread for a step of pure arithmetic as long as a write: what the machine itself adds to any step.
part logic && for c in p50_us p99_us p999_us max_us over_2ms; do
    row "control step (arithmetic only), 100,000: $c" "${c##*_}" "-" \
        "$(bench_json prefs_bench '^BM_ControlComputeStep/' "$c")"
done
part logic && for n in 1000 10000 100000; do
    row "frame of $n turning transforms" us "10000: <= 300, linear" \
        "$(bench_json engine_bench "^BM_FrameTurningTransforms/$n\$" time)"
done
part logic && for n in 0 100000; do
    row "find all 100 shown of 10,000 after $n show/hide cycles" us "<= 1.2 x clean" \
        "$(bench_json engine_bench "^BM_FindAllShownXAfterChurn/$n\$" time)"
    row "find first shown after $n show/hide cycles" us "<= 1.2 x clean" \
        "$(bench_json engine_bench "^BM_FindFirstShownXAfterChurn/$n\$" time)"
done
part logic && for n in 3 1000 10000; do
    row "combat frame, $n rivals" us "10000: <= 2000" "$(bench_json combat_bench "^BM_CombatFrame/$n\$" time)"
done
part logic && row "string ray over 10,000 colliders" us "-" "$(bench_json physics_bench '^BM_RaycastOverColliders/10000$' time)"
# A ray of unlimited length that meets only a few of many scattered colliders: what skipping the rest costs.
part logic && for n in 1000 10000 100000; do
    row "string ray past $n scattered colliders" us "no worse than linear" \
        "$(bench_json physics_bench "^BM_RaycastPastScatteredColliders/$n\$" time)"
done

echo
printf '%-58s %10s %10s  %-5s %s\n' figure min median unit goal
printf '%s\n' "${rows[@]}"
