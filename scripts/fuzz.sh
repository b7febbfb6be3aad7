#!/usr/bin/env bash
# Fuzzes one target with libFuzzer: scripts/fuzz.sh snapshot_reader [libFuzzer options]
# New inputs that raise coverage are added to fuzz/corpus/TARGET.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="${1:?target name}"
shift
bash "$root/scripts/install-deps.sh"
build="$root/build-fuzz"
if [ ! -f "$build/build.ninja" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMBRISK_FUZZ=ON -DLUMBRISK_BUILD_BENCH=OFF
fi
cmake --build "$build" --target "$target"
"$build/fuzz/$target" "$root/fuzz/corpus/$target" "$@"
