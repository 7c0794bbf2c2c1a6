#!/usr/bin/env bash
# The inside of `make run`: everything here shares one private session bus.
# The driver serves a simulated pen tablet; the simulator plays one pen stroke
# and prints every output report the tablet receives, the driver's device
# notifications are shown as they go out, and the events the driver posted
# are printed from the event log. Then the agent starts from its bundle with
# the tablet plugged in, and its log is printed. From a terminal the driver
# and the agent then keep running (and their logs keep being shown) until
# Ctrl-C.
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
export QUILLMERE_EVENT_LOG="$build/events.jsonl"
export QUILLMERE_DISPLAYS="${QUILLMERE_DISPLAYS:-1920x1080+0+0}"
rm -rf "$QUILLMERE_VIRTUAL_HID_DIR" "$QUILLMERE_EVENT_LOG"
mkdir -p "$QUILLMERE_VIRTUAL_HID_DIR"

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -f "$build/notifications.fifo"
}
trap cleanup EXIT INT TERM

if command -v dbus-monitor >/dev/null 2>&1; then
  # The driver's device notifications, one line each. The monitor writes into
  # a pipe of its own so that ending it (by its pid) ends the filter too.
  fifo="$build/notifications.fifo"
  rm -f "$fifo"
  mkfifo "$fifo"
  dbus-monitor --session "type='signal',interface='com.quillmere.DistributedNotifications'" >"$fifo" 2>/dev/null &
  pids+=($!)
  grep --line-buffered -oE '"OnDev[A-Za-z]+"|"vid_[^"]*"|"M[0-9a-f]{12}"' <"$fifo" |
    sed -u 's/^/notification: /' &
fi

echo "Starting QuillmereDriver under $root with virtual devices in $QUILLMERE_VIRTUAL_HID_DIR"
echo "Session bus: $DBUS_SESSION_BUS_ADDRESS"
echo "Displays: $QUILLMERE_DISPLAYS; event log: $QUILLMERE_EVENT_LOG"
"$driver" &
driver_pid=$!
pids+=($driver_pid)

if [ ! -x "$simulator" ]; then
  echo "The device simulator is not built; the driver runs without a device (Ctrl-C stops it)." >&2
  wait "$driver_pid"
  exit 0
fi

# The sample tablet is 32767 x 18000 units: hover in at the corner, touch the
# middle, draw to the far corner, lift and leave.
echo "Plugging in a simulated pen tablet (0x5201) and playing a stroke; its output reports follow, one per line:"
"$simulator" --product 0x5201 --exit --timeout 5000 \
  "wait-output 02 B0 04" "sleep 100" \
  "hover 0 0" "hover 16384 9000 20 -10" \
  "touch 16384 9000 2048 20 -10" "move 24576 13500 6144 30 -5" "move 32767 18000 8191 100 10" \
  "lift 24576 13500" "leave" "battery 80 0" "sleep 300"

echo
echo "Events the driver posted:"
if [ -s "$QUILLMERE_EVENT_LOG" ]; then
  cat "$QUILLMERE_EVENT_LOG"
else
  echo "(none)"
fi

# The settings agent from its bundle, with the tablet plugged in again and
# left there (offscreen when there is no X server).
agent="$root/Applications/Quillmere/Driver/QuillmereAgent.app/Contents/MacOS/QuillmereAgent"
agent_log="$build/agent.log"
if [ -x "$agent" ]; then
  echo
  echo "Plugging the tablet in again, left plugged, and starting QuillmereAgent; its log follows:"
  "$simulator" --product 0x5201 "sleep 100" >/dev/null &
  pids+=($!)
  [ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
  "$agent" >"$agent_log" 2>&1 &
  pids+=($!)
  sleep 3
  cat "$agent_log"
fi

if [ -t 0 ]; then
  echo
  echo "The driver and the agent keep running; new events and the agent's log follow (Ctrl-C stops them)."
  tail -n 0 -f "$QUILLMERE_EVENT_LOG" &
  pids+=($!)
  if [ -f "$agent_log" ]; then
    tail -n 0 -f "$agent_log" &
    pids+=($!)
  fi
  wait "$driver_pid"
fi
