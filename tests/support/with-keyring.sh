#!/bin/sh
# Runs a command inside a private D-Bus session whose Secret Service is a gnome-keyring-daemon of
# its own: a fresh login keyring, unlocked with a throw-away password, in a temporary folder that
# is removed afterwards. Nothing reaches the user's own session bus or keyring.
#
#   with-keyring.sh COMMAND [ARGS...]
#
# The command sees ORVO_TEST_KEYRING_PID (the daemon, so a test can stop or end it) and
# ORVO_TEST_KEYRING_PASSWORD. A watchdog ends it after ORVO_TEST_KEYRING_TIMEOUT seconds
# (default 60) and the run fails instead of hanging.
set -eu

root=$(mktemp -d "${TMPDIR:-/tmp}/orvo-keyring-XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir -m 700 "$root/run" "$root/data"

status=0
ORVO_TEST_KEYRING_DIR="$root" ORVO_TEST_KEYRING_PASSWORD="throw-away-$$" \
    timeout --kill-after=5 "${ORVO_TEST_KEYRING_TIMEOUT:-60}" \
    dbus-run-session -- sh -c '
        set -eu
        # The daemon keeps its keyrings under XDG_DATA_HOME and its sockets under
        # XDG_RUNTIME_DIR; both lie in the temporary folder, and so does its HOME.
        dir=$ORVO_TEST_KEYRING_DIR
        printf %s "$ORVO_TEST_KEYRING_PASSWORD" |
            HOME="$dir" XDG_DATA_HOME="$dir/data" XDG_RUNTIME_DIR="$dir/run" \
            gnome-keyring-daemon --foreground --unlock --components=secrets \
                --control-directory="$dir/run/keyring" >"$dir/daemon.log" 2>&1 &
        ORVO_TEST_KEYRING_PID=$!
        export ORVO_TEST_KEYRING_PID
        # A test may have stopped the daemon: let it go on so that it can end.
        trap "kill -CONT $ORVO_TEST_KEYRING_PID 2>/dev/null; kill $ORVO_TEST_KEYRING_PID 2>/dev/null || true" EXIT
        # Wait (at most 10 s) until the daemon serves the Secret Service on this bus.
        tries=0
        until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
                grep -q "boolean true"; do
            tries=$((tries + 1))
            if [ "$tries" -ge 200 ] || ! kill -0 "$ORVO_TEST_KEYRING_PID" 2>/dev/null; then
                echo "with-keyring: gnome-keyring-daemon did not start:" >&2
                cat "$dir/daemon.log" >&2
                exit 1
            fi
            sleep 0.05
        done
        unset ORVO_TEST_KEYRING_DIR
        "$@"
    ' with-keyring "$@" || status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "with-keyring: the watchdog ended '$*' after ${ORVO_TEST_KEYRING_TIMEOUT:-60} s" >&2
fi
exit "$status"
