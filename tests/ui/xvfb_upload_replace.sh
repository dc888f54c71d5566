#!/bin/sh
# Black-box run on a virtual X server, driven by keys: Copy To Remote of a device file whose
# name the server already holds asks "Confirm Overwrite"; Replace puts the new file in place
# through a hidden name (renamed over the old one) and leaves nothing else behind. Then, on a
# server that refuses every rename, the same copy fails with its box and keeps the complete
# new file under its hidden name. Screenshots go to SHOTS (PREFIX-NN-name.png).
# Usage: xvfb_upload_replace.sh BRISVANE SHOTS WIDTHxHEIGHT
# Exit 77 (skipped) without xvfb-run, xdotool, import or pyftpdlib.
set -u
program=$1
shots=$2
size=$3
here=$(cd "$(dirname "$0")" && pwd)

xvfb_screen=$size
xvfb_tools="import"
xvfb_modules="pyftpdlib"
. "$here/xvfb_enter.sh"

mkdir -p "$shots"
work=$(mktemp -d /tmp/brisvane-upload-XXXXXX)
. "$here/xvfb_keys.sh"
fail() { sized_fail "$@"; }

mkdir -p "$work/root" "$work/config" "$work/runtime" "$work/server"
chmod 700 "$work/runtime"
head -c 300000 /dev/urandom >"$work/root/report.bin"
echo "the old report on the server" >"$work/server/report.bin"

start_pyftpd --root "$work/server" --user tester --password secret-pass \
    --log "$work/ftp.log"

unset QT_QPA_PLATFORM XDG_CURRENT_DESKTOP BROWSER
export PATH=/usr/bin:/bin
start_program

confirm_everything_by_keys
add_place_by_keys
wait_title '(insecure) / - Ftp Brisvane'
keys F1
wait_title '\ - Ftp Brisvane'
sleep 0.5

# Copy To Remote of the only device row: the question, then Replace (the default button).
keys Home
keys F2
menu_keys Down Return Return   # Menu, File, "Copy To Remote"
wait_window '^Confirm Overwrite$'
shot confirm-overwrite
keys Return
target=
wait_for 'cmp -s "$work/root/report.bin" "$work/server/report.bin"' ||
    fail "Replace did not replace report.bin on the server"
sleep 1
shot replaced
grep -q "RNTO $work/server/report.bin 250" "$work/ftp.log" ||
    fail "the new file was not renamed into place"
[ "$(ls -A "$work/server")" = "report.bin" ] || fail "left on the server: $(ls -A "$work/server")"

# A server that refuses every rename: the copy fails with its box, the new file complete
# under its hidden name.
kill "$server" && wait "$server" 2>/dev/null
echo "the old report on the server" >"$work/server/report.bin"
start_pyftpd --root "$work/server" --user tester --password secret-pass --port "$port" \
    --refuse-rename all
keys F2
menu_keys Down Return Return
wait_window '^Confirm Overwrite$'
keys Return
target=
wait_for 'ls -A "$work/server" | grep -q "^\.brisvane-upload-"' || fail "no hidden upload kept"
sleep 2
shot rename-refused
hidden=$(ls -A "$work/server" | grep '^\.brisvane-upload-')
cmp -s "$work/root/report.bin" "$work/server/$hidden" || fail "the kept upload differs"
keys Return
target=
kill -0 "$pid" 2>/dev/null || fail "the program ended on its own"
printf 'PASS (%s): replace by keys goes through a hidden name; refused rename keeps it; shots in %s\n' \
    "$size" "$shots"
