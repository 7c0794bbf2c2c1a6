#!/usr/bin/env bash
# Runs every test under a private session bus, with windows offscreen.
set -euo pipefail
build=${1:-build}
jobs=${2:-$(nproc)}
export QT_QPA_PLATFORM=offscreen
unset DISPLAY
cd "$build"
exec dbus-run-session -- ctest --output-on-failure --timeout 300 -j "$jobs"
