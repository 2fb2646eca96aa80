#!/usr/bin/env bash
# Checks that every tracked C++ file is formatted with the checked-in .clang-format by clang-format 14 (Debian's),
# and names the files that are not. Fix them with: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."
cf="${CLANG_FORMAT:-}"
if [ -z "$cf" ]; then
  for c in clang-format-14 clang-format; do
    if command -v "$c" >/dev/null; then cf="$c"; break; fi
  done
fi
if [ -z "$cf" ]; then
  echo "check-format: clang-format 14 is not installed (apt install clang-format-14)" >&2
  exit 2
fi
version="$("$cf" --version | sed -n 's/.*version \([0-9]*\).*/\1/p')"
if [ "$version" != 14 ]; then
  echo "check-format: $cf is version $version; the tree is formatted with clang-format 14" >&2
  exit 2
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.hpp' '*.cc' '*.c')
mapfile -t bad < <("$cf" --dry-run --Werror "${files[@]}" 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ ${#bad[@]} -gt 0 ]; then
  echo "check-format: ${#bad[@]} file(s) differ from .clang-format; run: clang-format -i ${bad[*]}" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
