#!/usr/bin/env bash
# Renders every registered window as a user sees it: on a private X server
# with a plain window manager and no compositing manager, each picture taken
# from the server. Without Xvfb or openbox the tool renders offscreen onto a
# black backdrop, which shows transparent pixels as such a server does.
#
#   scripts/screenshots.sh <quillmere-screenshots> <output folder> [name ...]
set -euo pipefail
tool=$1
shift

if ! command -v Xvfb >/dev/null 2>&1 || ! command -v openbox >/dev/null 2>&1; then
  echo "Xvfb or openbox is not installed: rendering offscreen onto a black backdrop" >&2
  QT_QPA_PLATFORM=offscreen exec "$tool" "$@"
fi

work=$(mktemp -d)
xvfb=""
wm=""
cleanup() {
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
QT_QPA_PLATFORM=xcb "$tool" "$@"
status=$?
set -e
exit $status
