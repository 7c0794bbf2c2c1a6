#!/usr/bin/env bash
# Starts the installed system in a folder of its own under a private session
# bus, with a simulated device when the simulator is built.
set -euo pipefail
build=${1:-build}
build=$(cd "$build" && pwd)
root="$build/root"
home="$build/home"
cmake --install "$build" --prefix "$root" >/dev/null
mkdir -p "$home"
export QUILLMERE_ROOT="$root"
export HOME="$home"
exec dbus-run-session -- bash "$(dirname "$0")/run-session.sh" "$build"
