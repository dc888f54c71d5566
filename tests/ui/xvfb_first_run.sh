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
. "$here/xvfb_keys.sh"

mkdir -p "$work/root" "$work/config" "$work/runtime" "$work/server"
chmod 700 "$work/runtime"
printf 'from the server\001\377\n' >"$work/server/fetch.dat"

start_pyftpd --root "$work/server" --user tester \
    --password secret-pass

start_program
add_place_by_keys
wait_title '(insecure) / - Ftp Brisvane'
sleep 1

keys Down                       # the one row, "fetch"
copy_row_to_device fetch.dat

if command -v import >/dev/null 2>&1; then
    import -window root "$shot" || fail "no screenshot"
fi
kill -0 "$pid" 2>/dev/null || fail "the program ended on its own"
printf 'PASS: first run by keys, place added, fetch.dat copied to the device; screenshot at %s\n' \
    "$shot"
