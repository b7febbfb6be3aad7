#!/usr/bin/env bash
# Installs missing packages, configures (once) and builds: everything, or only
# the targets named (scripts/build.sh Lumbrisk).
#   (default)    build/: the test build (RelWithDebInfo: -O2, line tables),
#                the program, tests and fuzz replays
#   --bench      build/: the benchmark programs (bench/), which the default
#                leaves out, and any targets named
#   --release    build-release/: the program only, optimised as the test build
#                but without debug information (the run command)
#   --sanitize   build-asan/: the tests with AddressSanitizer and
#                UndefinedBehaviorSanitizer (scripts/sanitize.sh)
# LUMBRISK_BUILD_DIR names another folder; LUMBRISK_JOBS limits the parallel
# jobs (all cores by default); LUMBRISK_CONFIGURE_ONLY=1 stops after configuring.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kind=test
bench=0
case "${1:-}" in
  --bench) bench=1; shift ;;
  --release) kind=release; shift ;;
  --sanitize) kind=sanitize; shift ;;
esac
bash "$root/scripts/install-deps.sh"
case "$kind" in
  test)
    build="${LUMBRISK_BUILD_DIR:-$root/build}"
    configure=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
    ;;
  release)
    build="${LUMBRISK_BUILD_DIR:-$root/build-release}"
    # The test build's optimisation (-O2, no asserts), so what runs is what
    # was tested; no tests, benchmarks or fuzz replays.
    configure=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG"
               "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" -DLUMBRISK_BUILD_TESTS=OFF
               -DLUMBRISK_BUILD_BENCH=OFF)
    ;;
  sanitize)
    build="${LUMBRISK_BUILD_DIR:-$root/build-asan}"
    # -O1 keeps the runs quick; -g1 (line tables) is enough for the reports.
    # Any finding stops.
    sanitize="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all"
    configure=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1"
               "-DCMAKE_C_FLAGS_DEBUG=-g1 -O1" "-DCMAKE_CXX_FLAGS=$sanitize"
               "-DCMAKE_C_FLAGS=$sanitize" "-DCMAKE_EXE_LINKER_FLAGS=$sanitize"
               "-DCMAKE_SHARED_LINKER_FLAGS=$sanitize" -DLUMBRISK_BUILD_BENCH=OFF)
    ;;
esac
# Compiler cache hits survive moving the checkout (CI builds a fresh clone).
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja "${configure[@]}"
fi
if [ "${LUMBRISK_CONFIGURE_ONLY:-0}" = 1 ]; then
  exit 0
fi
targets=()
if [ "$bench" = 1 ]; then
  targets+=(--target benchmarks)
fi
for target in "$@"; do
  targets+=(--target "$target")
done
cmake --build "$build" --parallel "${LUMBRISK_JOBS:-$(nproc)}" "${targets[@]}"
