#!/usr/bin/env bash
# Installs missing packages, builds the program (the runner, data/app.so and
# the page host; the test command builds the tests, benchmarks and fuzz
# replays), brings up the local development cloud (the owner account service
# the default build talks to) and starts Lumbrisk.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh" Lumbrisk
build="${LUMBRISK_BUILD_DIR:-$root/build}"
bash "$root/scripts/dev-cloud.sh" start
exec "$build/runner/Lumbrisk" "$@"
