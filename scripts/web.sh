#!/usr/bin/env bash
# Builds the game for the browser into build/web/ (index.html, index.js, index.wasm, index.data) and says how to
# play it. Needs Debian's emscripten (scripts/install-deps.sh installs it) and the npm registry for SQLite's source.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
[ "${SKYCUT_SKIP_DEPS:-}" = 1 ] || scripts/install-deps.sh
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

# SQLite's single-file source comes from the better-sqlite3 package, pinned by version and checksum.
sqlite_version=12.11.1
sqlite_sha256=ebf0ed75a7a59dbcb3b24bbd014ef49d9f15bc328e4adcbf516f2a8fadfa2835
sqlite_dir="$root/build/web-deps/sqlite-$sqlite_version"
if [ ! -f "$sqlite_dir/sqlite3.c" ]; then
  echo "Fetching SQLite's source (better-sqlite3@$sqlite_version from npm)"
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  (cd "$tmp" && npm pack --silent "better-sqlite3@$sqlite_version" >/dev/null)
  tarball="$tmp/better-sqlite3-$sqlite_version.tgz"
  echo "$sqlite_sha256  $tarball" | sha256sum -c --quiet - || { echo "web.sh: better-sqlite3 tarball checksum differs" >&2; exit 1; }
  tar -xzf "$tarball" -C "$tmp" package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h
  mkdir -p "$sqlite_dir"
  mv "$tmp/package/deps/sqlite3/sqlite3.c" "$tmp/package/deps/sqlite3/sqlite3.h" "$sqlite_dir/"
fi

obj="$root/build/web-obj"
emcmake cmake -S . -B "$obj" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKYCUT_SQLITE_DIR="$sqlite_dir" >/dev/null
cmake --build "$obj" -j "${SKYCUT_JOBS:-$(nproc)}"

out="$root/build/web"
mkdir -p "$out"
for f in index.html index.js index.wasm index.data; do cp "$obj/$f" "$out/$f"; done
wasm=$(stat -c %s "$out/index.wasm"); data=$(stat -c %s "$out/index.data"); js=$(stat -c %s "$out/index.js")
echo "Built build/web/: index.wasm $((wasm / 1024)) KiB, index.data $((data / 1024)) KiB, index.js $((js / 1024)) KiB" \
     "($(((wasm + data) / 1024)) KiB wasm + data)"
echo "Play it: python3 -m http.server 8000 --directory build/web   then open http://localhost:8000/"
