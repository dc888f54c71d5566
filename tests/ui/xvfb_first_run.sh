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

xvfb_screen=800x600
xvfb_tools=""
xvfb_modules="pyftpdlib"
. "$here/xvfb_enter.sh"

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
