#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what .clang-format makes of it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
fmt="$(command -v clang-format-14 || command -v clang-format)"
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find app runner tools tests bench fuzz -name '*.cpp' -o -name '*.h')
if [ ${#files[@]} -eq 0 ]; then exit 0; fi
report="$(mktemp)"
trap 'rm -f "$report"' EXIT
if ! "$fmt" --dry-run --Werror "${files[@]}" 2>"$report"; then
  head -n 40 "$report" >&2
  echo "Formatting differs from .clang-format: run clang-format-14 -i on the files above." >&2
  exit 1
fi
echo "format check: ${#files[@]} files formatted"
