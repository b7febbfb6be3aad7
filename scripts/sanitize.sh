#!/usr/bin/env bash
# Builds the unit and ui test programs with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ and runs them; arguments go to
# ctest. Not part of the test command (a second full build): run it after
# changes to coroutines or object lifetimes. Any finding fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export LUMBRISK_BUILD_DIR="${LUMBRISK_BUILD_DIR:-$root/build-asan}"
build="$LUMBRISK_BUILD_DIR"
LUMBRISK_CONFIGURE_ONLY=1 bash "$root/scripts/build.sh" --sanitize
# The unit and ui tests; each runs the build target of its own name.
mapfile -t targets < <(python3 - "$build" <<'PY'
import json, subprocess, sys
build = sys.argv[1]
listed = subprocess.run(["ctest", "--test-dir", build, "-L", "unit|ui", "--show-only=json-v1"],
                        check=True, capture_output=True, text=True).stdout
tests = {test["name"] for test in json.loads(listed)["tests"]}
ninja = subprocess.run(["cmake", "--build", build, "--", "-t", "targets", "all"],
                       check=True, capture_output=True, text=True).stdout
targets = {line.split(":")[0] for line in ninja.splitlines()}
print("\n".join(sorted(tests & targets)))
PY
)
bash "$root/scripts/build.sh" --sanitize "${targets[@]}"
# Leak reports are off: Qt keeps process-wide objects to the end on purpose.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
cd "$build"
ctest -L 'unit|ui' --output-on-failure --parallel "${LUMBRISK_JOBS:-$(nproc)}" "$@"
