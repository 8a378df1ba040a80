#!/bin/sh
# Runs the desktop tests ($@) inside the X display that xvfb-run opened, with a window manager (so the
# window can be maximized and closed the way a desktop does) and the private D-Bus session that
# dbus-run-session started. Waits for the manager to be up, never for a fixed time.
set -u
openbox --sm-disable &
wm=$!
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ] || ! kill -0 "$wm" 2>/dev/null; then echo "the window manager did not start" >&2; exit 1; fi
  sleep 0.05
done
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $status
