#!/usr/bin/env bash
# Runs every test under a private session bus, with windows offscreen, then,
# when clang is installed, a short bounded run of every fuzz target.
set -euo pipefail
build=${1:-build}
jobs=${2:-$(nproc)}
src=$(cd "$(dirname "$0")/.." && pwd)
export QT_QPA_PLATFORM=offscreen
unset DISPLAY
(cd "$build" && dbus-run-session -- ctest --output-on-failure --timeout 300 -j "$jobs")
if command -v clang++ >/dev/null 2>&1; then
  FUZZ_RUNS=${FUZZ_RUNS:-3000} FUZZ_JOBS=$jobs bash "$src/scripts/fuzz.sh"
else
  echo "clang is not installed: the fuzz targets were not run"
fi
