#!/usr/bin/env bash
# Runs a short bounded run of every fuzz target (when clang is installed),
# builds the Debian package, then runs every test under a private session bus,
# with windows offscreen. The test runner's summary is the last thing printed.
set -euo pipefail
build=${1:-build}
jobs=${2:-$(nproc)}
src=$(cd "$(dirname "$0")/.." && pwd)
export QT_QPA_PLATFORM=offscreen
unset DISPLAY
if command -v clang++ >/dev/null 2>&1; then
  FUZZ_RUNS=${FUZZ_RUNS:-3000} FUZZ_JOBS=$jobs bash "$src/scripts/fuzz.sh"
else
  echo "clang is not installed: the fuzz targets were not run"
fi
# The package first: a test extracts it and runs the programs from it.
cmake --build "$build" --target package
cd "$build"
exec dbus-run-session -- ctest --output-on-failure --timeout 300 -j "$jobs"
