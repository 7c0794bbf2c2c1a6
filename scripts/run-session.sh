#!/usr/bin/env bash
# The inside of `make run`: everything here shares one private session bus.
set -euo pipefail
build=$1
root=$QUILLMERE_ROOT
driver="$root/Applications/Quillmere/Driver/QuillmereDriver.app/Contents/MacOS/QuillmereDriver"
if [ ! -x "$driver" ]; then
  echo "The driver is not built yet." >&2
  exit 1
fi
echo "Starting QuillmereDriver under $root (Ctrl-C stops it)"
echo "Session bus: $DBUS_SESSION_BUS_ADDRESS"
exec "$driver"
