#!/usr/bin/env bash
# The inside of `make run`: everything here shares one private session bus.
# The driver serves a simulated pen tablet; the simulator plays one pen stroke
# and prints every output report the tablet receives, the driver's device
# notifications are shown as they go out, and the events the driver posted
# are printed from the event log. Then Quillmere is opened as a user opens it,
# through the launcher, which starts the agent; the tablet is plugged in again
# and their logs are printed. From a terminal the driver, the launcher and the
# agent then keep running (and their logs keep being shown) until Ctrl-C.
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
notifications="$build/notifications.log"
: >"$notifications"
trap cleanup EXIT INT TERM

if command -v dbus-monitor >/dev/null 2>&1; then
  # The driver's device notifications, one line each. The monitor writes into
  # a pipe of its own so that ending it (by its pid) ends the filter too.
  fifo="$build/notifications.fifo"
  rm -f "$fifo"
  mkfifo "$fifo"
  dbus-monitor --session "type='signal',interface='com.quillmere.DistributedNotifications'" >"$fifo" 2>/dev/null &
  pids+=($!)
  grep --line-buffered -oE '"OnDev[A-Za-z]+"|"On[A-Za-z]+QuillmereUI"|"vid_[^"]*"|"M[0-9a-f]{12}"' <"$fifo" |
    sed -u 's/^/notification: /' | tee "$notifications" &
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

# Then the user opens Quillmere from its bundle, as from the Applications
# folder: on a first run the launcher starts the guide, which (with no device
# attached) finishes at once and opens the launcher again; that one starts the
# agent and, about 6 s later, asks it to show its window. The tablet is
# plugged in again once the agent runs, and left there. The launcher, the
# guide and the agent they start share one log (offscreen when there is no X
# server).
launcher="$root/Applications/Quillmere/Quillmere.app/Contents/MacOS/Quillmere"
agent="$root/Applications/Quillmere/Driver/QuillmereAgent.app/Contents/MacOS/QuillmereAgent"
agent_log="$build/agent.log"
# The programs the launcher starts are detached from this script: they are
# found by their executables under this root and ended by pid.
started_programs() {
  for exe in "$launcher" "$agent" "$root/Applications/Quillmere/Driver/QuillmereGuide.app/Contents/MacOS/QuillmereGuide"; do
    pgrep -x -f "$exe( .*)?" || true
  done
}
end_started() {
  for p in $(started_programs); do kill "$p" 2>/dev/null || true; done
}
trap 'end_started; cleanup' EXIT INT TERM
if [ -x "$launcher" ] && [ -x "$agent" ]; then
  echo
  echo "Opening Quillmere (the launcher); its log, the guide's and the agent's follow:"
  [ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
  # On a first run this one ends once the guide is started; later it stays.
  "$launcher" >"$agent_log" 2>&1 &
  for _ in $(seq 1 100); do
    pgrep -x -f "$agent( .*)?" >/dev/null && break
    sleep 0.2
  done
  echo "Plugging the tablet in again, left plugged."
  "$simulator" --product 0x5201 "sleep 100" >/dev/null &
  pids+=($!)
  for _ in $(seq 1 75); do
    grep -q "OnShowTrueQuillmereUI" "$notifications" && break
    sleep 0.2
  done
  sleep 1
  cat "$agent_log"
fi

if [ -t 0 ]; then
  echo
  echo "The driver, the launcher and the agent keep running; new events and the agent's log follow (Ctrl-C stops them)."
  tail -n 0 -f "$QUILLMERE_EVENT_LOG" &
  pids+=($!)
  if [ -f "$agent_log" ]; then
    tail -n 0 -f "$agent_log" &
    pids+=($!)
  fi
  wait "$driver_pid"
fi
