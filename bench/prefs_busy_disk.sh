#!/usr/bin/env bash
# The spread of a preference write on a quiet machine, on busy cores and on a busy disk: runs the write benchmark
# RUNS times as it is, RUNS times while a busy loop runs on every core, then RUNS times while another program keeps
# the same disk busy with direct (uncached) writes, and prints each run's p50, p99, p99.9 and slowest write in
# microseconds, how many took over 2 ms, and in how many the thread went to sleep (waited for a lock or the disk).
# Goal: no write over 2 ms under any of them. After each load's runs, one run of the control step (arithmetic as long
# as a write's median) gives the machine's own tail under that load: a write's tail is the store's only where it
# exceeds that one. Several benchmark binaries (an older build beside a newer one) are run in turn, so they see the
# same load.
#
#   bench/prefs_busy_disk.sh [RUNS] [PREFS_BENCH...]     defaults: 3, build/release/bench/prefs_bench
#
# The store and the load's scratch file live in a folder under the repository's build folder (the disk the game's
# data folder is on in development); both are removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
shift || true
benches=("$@")
[ ${#benches[@]} -gt 0 ] || benches=(build/release/bench/prefs_bench)
scratch=$(mktemp -d "$PWD/build/prefs-busy-disk-XXXXXX")
loader=
spinners=()
stop_spinners() {
    for p in "${spinners[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${spinners[@]}"; do wait "$p" 2>/dev/null || true; done
    spinners=()
}
cleanup() {
    stop_spinners
    [ -n "$loader" ] && kill "$loader" 2>/dev/null && wait "$loader" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

one_run() {  # bench, label[, benchmark]
    TMPDIR="$scratch" "$1" --benchmark_filter="^${3:-BM_WriteInt}/" --benchmark_format=json 2>/dev/null |
        python3 -c '
import json, sys
b = json.load(sys.stdin)["benchmarks"][0]
print("%-8s %-34s %-13s p50 %6.1f  p99 %7.1f  p99.9 %7.1f  max %8.1f  over_2ms %3d  slept %3d (max %.1f)" % (sys.argv[1], sys.argv[2][-34:],
      b["name"].split("/")[0][3:16], b["p50_us"], b["p99_us"], b["p999_us"], b["max_us"], b["over_2ms"], b.get("slept", -1), b.get("slept_max_us", -1)))' "$2" "$1"
}

for disk in quiet cpu busy; do
    if [ "$disk" = cpu ]; then
        # One busy loop per core: every thread of the store has to win a core from them.
        for ((i = 0; i < $(nproc); i++)); do
            (while :; do :; done) &
            spinners+=($!)
        done
    fi
    if [ "$disk" = busy ]; then
        stop_spinners
        # 1 MiB direct writes, over and over: the disk's queue stays full and every sync waits behind it.
        (
            trap 'kill "$dd" 2>/dev/null; exit 0' TERM
            while :; do
                dd if=/dev/zero of="$scratch/load" bs=1M count=2000 oflag=direct status=none &
                dd=$!
                wait "$dd" || true
            done
        ) &
        loader=$!
        sleep 1
    fi
    for ((r = 1; r <= runs; r++)); do
        for b in "${benches[@]}"; do one_run "$b" "$disk"; done
    done
    # The machine's own tail under the same load: a step of arithmetic as long as a write's median.
    one_run "${benches[0]}" "$disk" BM_ControlComputeStep
done
