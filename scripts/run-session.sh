#!/usr/bin/env bash
# The inside of `make run`: everything here shares one private session bus.
# The driver starts with a simulated pen tablet on a virtual-device socket,
# the simulator plays one pen stroke, and the events the driver posted are
# printed from the event log.
set -euo pipefail
build=$1
root=$QUILLMERE_ROOT
driver="$root/Applications/Quillmere/Driver/QuillmereDriver.app/Contents/MacOS/QuillmereDriver"
simulator="$build/tools/quillmere-simulator"
if [ ! -x "$driver" ]; then
  echo "The driver is not built yet." >&2
  exit 1
fi

run_dir=$(mktemp -d "${TMPDIR:-/tmp}/quillmere-run.XXXXXX")
export QUILLMERE_VIRTUAL_HID_DIR="$run_dir/hid"
export QUILLMERE_EVENT_LOG="$run_dir/events.jsonl"
export QUILLMERE_DISPLAYS="${QUILLMERE_DISPLAYS:-1920x1080+0+0}"
mkdir -p "$QUILLMERE_VIRTUAL_HID_DIR"

driver_pid=""
cleanup() {
  if [ -n "$driver_pid" ] && kill -0 "$driver_pid" 2>/dev/null; then
    kill "$driver_pid" 2>/dev/null || true
    wait "$driver_pid" 2>/dev/null || true
  fi
  rm -rf "$run_dir"
}
trap cleanup EXIT

echo "Starting QuillmereDriver under $root"
"$driver" &
driver_pid=$!

if [ ! -x "$simulator" ]; then
  echo "No device simulator built: the driver runs without a device (Ctrl-C stops it)."
  wait "$driver_pid"
  exit 0
fi

# A pen tablet of 32767 x 18000 units: hover in, touch the middle, draw to the
# far corner, lift and leave.
echo "Playing a pen stroke on a simulated pen tablet (0x5201)"
"$simulator" --product 0x5201 --exit --timeout 5000 \
  "wait-output 02 B0 04" "sleep 100" \
  "hover 0 0" "hover 16384 9000 20 -10" \
  "touch 16384 9000 2048 20 -10" "move 24576 13500 6144 30 -5" "move 32767 18000 8191 100 10" \
  "lift 24576 13500" "leave" "sleep 300" >/dev/null

echo
echo "Events posted by the driver ($QUILLMERE_EVENT_LOG):"
if [ -s "$QUILLMERE_EVENT_LOG" ]; then
  cat "$QUILLMERE_EVENT_LOG"
else
  echo "(none)"
fi
