#!/usr/bin/env bash
# Renders every registered window as a user sees it: on a private X server
# with a plain window manager and no compositing manager, each picture taken
# from the server; then, where picom or xcompmgr is installed, a second set
# into <output folder>/composited as the screen shows it with a compositing
# manager (shadows included). Without Xvfb or openbox the tool renders
# offscreen onto a black backdrop, which shows transparent pixels as such a
# server does. The tool gets a session bus of its own, ended with the run.
# QUILLMERE_SCREENSHOTS_PLAIN=1 leaves the composited set out.
#
#   scripts/screenshots.sh <quillmere-screenshots> <output folder> [name ...]
set -euo pipefail
tool=$1
out=$2
shift 2

# The run's own bus: dbus-run-session ends it once the run is over, and the
# tool never joins the bus of the desktop it is started from.
if [ -z "${QUILLMERE_SCREENSHOTS_BUS:-}" ]; then
  if ! command -v dbus-run-session >/dev/null 2>&1; then
    echo "dbus-run-session is not installed" >&2
    exit 1
  fi
  QUILLMERE_SCREENSHOTS_BUS=1 exec dbus-run-session -- bash "$0" "$tool" "$out" "$@"
fi

if ! command -v Xvfb >/dev/null 2>&1 || ! command -v openbox >/dev/null 2>&1; then
  echo "Xvfb or openbox is not installed: rendering offscreen onto a black backdrop" >&2
  QT_QPA_PLATFORM=offscreen exec "$tool" "$out" "$@"
fi

work=$(mktemp -d)
xvfb=""
wm=""
cm=""
cleanup() {
  [ -n "$cm" ] && kill "$cm" 2>/dev/null || true
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd: the server picks a free display and writes its number once it
# accepts connections. A white root stands for the desktop.
Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp -wr 5>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
  grep -q . "$work/display" 2>/dev/null && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$work/display")"
# openbox with its built-in defaults and no session of the user's.
XDG_CONFIG_HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!

set +e
QT_QPA_PLATFORM=xcb "$tool" "$out" "$@"
status=$?
set -e
[ $status -ne 0 ] && exit $status

# The same windows with a compositing manager drawing shadows; the tool waits
# until it owns its selection before it takes the first picture.
if [ -n "${QUILLMERE_SCREENSHOTS_PLAIN:-}" ]; then
  exit 0
elif command -v picom >/dev/null 2>&1; then
  picom --backend xrender --config /dev/null --shadow >"$work/compositor.log" 2>&1 &
  cm=$!
elif command -v xcompmgr >/dev/null 2>&1; then
  xcompmgr -c >"$work/compositor.log" 2>&1 &
  cm=$!
else
  echo "no compositing manager is installed: no composited set" >&2
  exit 0
fi
set +e
QUILLMERE_SCREENSHOTS_COMPOSITED=1 QT_QPA_PLATFORM=xcb "$tool" "$out/composited" "$@"
status=$?
set -e
exit $status
