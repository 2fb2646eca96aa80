#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
# The browser build and the driver of the browser that plays it (tests/web).
SKYCUT_SKIP_DEPS=1 scripts/web.sh
npm ci --prefix tests/web --no-audit --no-fund --silent
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
ctest --preset release
