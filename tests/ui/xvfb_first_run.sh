#!/bin/sh
# Black-box first run on a virtual X server, driven by keys only: the left soft key opens the
# Remote view, the no-place question is answered Yes, the place editor (with its Advanced page
# for the port) is filled in for a pyftpdlib server on loopback, the listing shows the server's
# file, and Copy To Device from the Remote menu brings the file to the device root.
# Usage: xvfb_first_run.sh BRISVANE SHOT.png
# Exit 77 (skipped) without xvfb-run, xdotool or pyftpdlib.
set -u
program=$1
shot=$2
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${BRISVANE_SMOKE_INNER:-}" ]; then
    for tool in xvfb-run xdotool; do
        command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is missing"; exit 77; }
    done
    /usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null ||
        { echo "skipped: pyftpdlib is missing for /usr/bin/python3"; exit 77; }
    BRISVANE_SMOKE_INNER=1 exec xvfb-run -a -s "-screen 0 800x600x24 -nolisten tcp" \
        sh "$0" "$@"
fi

work=$(mktemp -d /tmp/brisvane-first-run-XXXXXX)
pid=
server=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    printf 'FAIL: %s\n' "$*"
    cat "$work/out.log" 2>/dev/null
    command -v import >/dev/null 2>&1 && import -window root "$shot" 2>/dev/null &&
        echo "screenshot of the failure at $shot"
    exit 1
}

mkdir -p "$work/root" "$work/config" "$work/runtime" "$work/server"
chmod 700 "$work/runtime"
printf 'from the server\001\377\n' >"$work/server/fetch.dat"

/usr/bin/python3 "$here/../support/pyftpd_server.py" --root "$work/server" --user tester \
    --password secret-pass >"$work/server.log" 2>&1 &
server=$!
port=
i=0
while [ $i -lt 100 ] && [ -z "$port" ]; do
    port=$(sed -n 's/^PORT \([0-9]*\)$/\1/p' "$work/server.log")
    [ -n "$port" ] || sleep 0.1
    i=$((i + 1))
done
[ -n "$port" ] || { cat "$work/server.log"; fail "the FTP server did not start"; }

unset QT_QPA_PLATFORM
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" HOME="$work"
"$program" --device-root "$work/root" --config-dir "$work/config" >"$work/out.log" 2>&1 &
pid=$!

window=$(timeout 30 xdotool search --sync --name '^\\ - Ftp Brisvane$' | head -n 1)
[ -n "$window" ] || fail "no main window"

# Keys go to the window named last: there is no window manager to move the focus.
target=
focus() {
    xdotool windowfocus --sync "${target:-$window}" 2>/dev/null || true
}
keys() {
    focus
    xdotool key --delay 120 "$@"
    sleep 0.6
}
# Keys into an open popup menu, which holds the keyboard itself.
menu_keys() {
    sleep 0.4
    xdotool key --delay 200 "$@"
    sleep 0.6
}
type_text() {
    focus
    xdotool type --delay 40 "$1"
    sleep 0.3
}
wait_title() {
    i=0
    while [ $i -lt 150 ]; do
        [ "$(xdotool getwindowname "$window")" = "$1" ] && return 0
        sleep 0.1
        i=$((i + 1))
    done
    fail "title is '$(xdotool getwindowname "$window")', expected '$1'"
}
wait_window() {
    # The newest window of that name (X gives later windows higher numbers).
    target=$(timeout 20 xdotool search --sync --onlyvisible --name "$1" | sort -n | tail -n 1)
    [ -n "$target" ] || fail "no window named '$1'"
    sleep 0.5
}

xdotool windowfocus --sync "$window"
sleep 1
keys F1                         # "Remote": no place yet, so the question comes
wait_window '^Ftp Brisvane$'
keys Return                     # Yes: the place editor
wait_window 'Ftp Connection'
keys ctrl+a                     # the host name's middle part is selected: all of it
type_text 127.0.0.1
keys Tab Tab                    # past "Anonymous" to the user name
type_text tester
keys Tab
type_text secret-pass
keys F2
menu_keys Down Return           # Menu, "Advanced"
sleep 1
wait_window '^Ftp Connection$'  # the Advanced page
keys Tab                        # the port (its text is selected)
type_text "$port"
keys F1                         # Done (Advanced)
sleep 0.5
wait_window '^Ftp Connection$'  # the place editor again
keys F1                         # Done (the place)
target=
wait_title '(insecure) / - Ftp Brisvane'
sleep 1

keys Down                       # the one row, "fetch"
keys F2
menu_keys Down Return Return    # Menu, File, "Copy To Device"
i=0
while [ $i -lt 100 ] && ! cmp -s "$work/server/fetch.dat" "$work/root/fetch.dat"; do
    sleep 0.1
    i=$((i + 1))
done
cmp -s "$work/server/fetch.dat" "$work/root/fetch.dat" ||
    fail "fetch.dat did not arrive on the device"

if command -v import >/dev/null 2>&1; then
    import -window root "$shot" || fail "no screenshot"
fi
kill -0 "$pid" 2>/dev/null || fail "the program ended on its own"
printf 'PASS: first run by keys, place added, fetch.dat copied to the device; screenshot at %s\n' \
    "$shot"
