#!/usr/bin/env bash
# Installs missing packages, builds the program optimised and without debug
# information into build-release/ (the runner, data/app.so and the page host;
# the test command builds its own build/ with the tests), brings up the local
# development cloud (the owner account service the default build talks to)
# and starts Lumbrisk.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh" --release Lumbrisk
build="${LUMBRISK_BUILD_DIR:-$root/build-release}"
bash "$root/scripts/dev-cloud.sh" start
exec "$build/runner/Lumbrisk" "$@"
