#!/usr/bin/env bash
# Installs missing packages, builds, and starts Lumbrisk.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh"
build="${LUMBRISK_BUILD_DIR:-$root/build}"
if [ -x "$build/runner/Lumbrisk" ]; then
  exec "$build/runner/Lumbrisk" "$@"
fi
echo "Lumbrisk is built; the program window arrives with the runner."
