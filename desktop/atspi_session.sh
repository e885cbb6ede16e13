#!/bin/sh
# atspi_session.sh COMMAND...: runs COMMAND with a desktop of its own, as a screen reader has it: a
# virtual display, a private session bus and the accessibility bus with its registry. Everything it
# starts is stopped again when COMMAND ends, fails or is interrupted.
set -eu

work=$(mktemp -d "${TMPDIR:-/tmp}/atspi.XXXXXX")
pids=
stop() {
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  for pid in $pids; do
    # At most two seconds each, then for good.
    n=0
    while kill -0 "$pid" 2>/dev/null && [ $n -lt 20 ]; do sleep 0.1; n=$((n + 1)); done
    kill -9 "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT TERM

# Waits up to thirty seconds for a file to be written; false when it stays empty.
wait_for() {
  n=0
  while [ ! -s "$1" ] && [ $n -lt 300 ]; do sleep 0.1; n=$((n + 1)); done
  [ -s "$1" ]
}

# The display: Xvfb picks a free number and writes it to the file. Without -noreset it starts over
# whenever its last client leaves, and a program started in that moment cannot connect.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids="$pids $!"
wait_for "$work/display" || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

# The session bus. Its own process group is left alone: the pid written is what is stopped.
dbus-daemon --session --nofork --print-address=3 3>"$work/bus" >"$work/dbus.log" 2>&1 &
pids="$pids $!"
wait_for "$work/bus" || { echo "dbus-daemon did not start:" >&2; cat "$work/dbus.log" >&2; exit 1; }
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS

# The accessibility bus: the launcher starts its own bus and the registry, and stops both when it
# is stopped. Programs find it through the session bus (org.a11y.Bus).
launcher=
for dir in /usr/libexec /usr/lib/at-spi2-core /usr/lib/at-spi2; do
  [ -x "$dir/at-spi-bus-launcher" ] && launcher=$dir/at-spi-bus-launcher && break
done
[ -n "$launcher" ] || { echo "at-spi-bus-launcher not found (package at-spi2-core)" >&2; exit 1; }
"$launcher" --launch-immediately >"$work/launcher.log" 2>&1 &
pids="$! $pids"  # stopped first, while the session bus it watches is still there
n=0
until dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
  >"$work/a11y" 2>/dev/null && grep -q unix "$work/a11y"; do
  n=$((n + 1))
  [ $n -lt 300 ] || { echo "the accessibility bus did not start:" >&2; cat "$work/launcher.log" >&2; exit 1; }
  sleep 0.1
done

# Qt takes the accessibility bus without waiting for a screen reader to ask for it.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
status=0
"$@" || status=$?
exit $status
