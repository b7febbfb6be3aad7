#!/usr/bin/env bash
# Fuzzes one target with libFuzzer: scripts/fuzz.sh snapshot_reader [libFuzzer options]
# (for example -max_total_time=300). The fuzzer's new inputs go to a scratch
# folder; when it ends they are merged (-merge=1) into fuzz/corpus/TARGET, which
# gains only the inputs that reach something new. Commit the grown corpus: the
# test command replays it.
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
corpus="$root/fuzz/corpus/$target"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
status=0
"$build/fuzz/$target" "$scratch" "$corpus" "$@" || status=$?
"$build/fuzz/$target" -merge=1 "$corpus" "$scratch"
exit "$status"
