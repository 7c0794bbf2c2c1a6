#!/usr/bin/env bash
# The inside of `make run`: everything here shares one private session bus.
# The driver serves a simulated pen tablet; the simulator prints every output
# report the tablet receives, and the driver's device notifications are shown
# as they go out. Ctrl-C stops everything.
set -euo pipefail
build=$1
root=$QUILLMERE_ROOT
driver="$root/Applications/Quillmere/Driver/QuillmereDriver.app/Contents/MacOS/QuillmereDriver"
simulator="$root/tools/quillmere-simulator"
if [ ! -x "$driver" ]; then
  echo "The driver is not built yet." >&2
  exit 1
fi

export QUILLMERE_VIRTUAL_HID_DIR="$build/virtual-hid"
rm -rf "$QUILLMERE_VIRTUAL_HID_DIR"
mkdir -p "$QUILLMERE_VIRTUAL_HID_DIR"

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT INT TERM

if command -v dbus-monitor >/dev/null 2>&1; then
  # The driver's device notifications, one line each.
  dbus-monitor --session "type='signal',interface='com.quillmere.DistributedNotifications'" 2>/dev/null |
    grep --line-buffered -oE '"OnDev[A-Za-z]+"|"vid_[^"]*"|"M[0-9a-f]{12}"' |
    sed -u 's/^/notification: /' &
  pids+=($!)
fi

echo "Starting QuillmereDriver under $root with virtual devices in $QUILLMERE_VIRTUAL_HID_DIR (Ctrl-C stops it)"
echo "Session bus: $DBUS_SESSION_BUS_ADDRESS"
"$driver" &
pids+=($!)

if [ ! -x "$simulator" ]; then
  echo "The device simulator is not built; the driver runs without a device." >&2
  wait
  exit 0
fi
echo "Plugging in a simulated pen tablet (0x5201); its output reports follow, one per line:"
"$simulator" --product 0x5201 \
  "wait-output 02 B0 04" \
  "hover 10000 8000" "touch 10000 8000 2000" "move 12000 9000 4000" "move 14000 10000 3000" \
  "lift 14000 10000" "leave" "battery 80 0" &
pids+=($!)
wait "${pids[-1]}"
