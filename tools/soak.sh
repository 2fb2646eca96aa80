#!/usr/bin/env bash
# The soak in the address and undefined-behaviour sanitizer build: tools/soak.sh [LEVEL_ENDS] [more skycut_soak options]
# Builds skycut_soak with the asan preset, plays LEVEL_ENDS (default 500) level ends with a menu trip after each,
# and fails on any sanitizer report or on resident memory growing more than 1 MB after the warm-up. ASan's
# quarantine of freed memory is off so that the memory figure shows what the game keeps.
set -euo pipefail
cd "$(dirname "$0")/.."
ends=${1:-500}
shift || true
cmake --preset asan >/dev/null
cmake --build --preset asan --target skycut_soak -j "${JOBS:-8}"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=0:thread_local_quarantine_size_kb=0:detect_leaks=1:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
exec build/asan/tools/skycut_soak --levels "$ends" "$@"
