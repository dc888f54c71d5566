#!/bin/sh
# Black-box run of the Remote view on a virtual X server of a given size, driven by keys,
# against a pyftpdlib server on loopback that speaks TLS with a self-signed certificate: the
# Certificate Check page shows the whole fingerprint, Back puts the focus on the folder just
# left so that Down and Return open the next one, a listing whose server stalls shows the
# waiting strip and Back cancels it, and Properties of a 5,000,000,123-byte server file shows
# its exact size. Screenshots go to SHOTS (SIZE-NN-name.png); look at them.
# Usage: xvfb_remote_view.sh BRISVANE SHOTS WIDTHxHEIGHT
# Exit 77 (skipped) without xvfb-run, xdotool, import, openssl, pyftpdlib or Python's OpenSSL
# module.
set -u
program=$1
shots=$2
size=$3
here=$(cd "$(dirname "$0")" && pwd)

xvfb_screen=$size
xvfb_tools="import openssl"
xvfb_modules="pyftpdlib OpenSSL"
. "$here/xvfb_enter.sh"

mkdir -p "$shots"
work=$(mktemp -d /tmp/brisvane-remote-view-XXXXXX)
. "$here/xvfb_keys.sh"
# A stopped server is woken to end.
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    [ -n "$server" ] && kill -CONT "$server" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$work"
}
fail() { sized_fail "$@"; }

mkdir -p "$work/root" "$work/config" "$work/runtime" "$work/server/alpha" \
    "$work/server/beta" "$work/server/gamma"
chmod 700 "$work/runtime"
echo "a" >"$work/server/alpha/a.txt"
echo "b" >"$work/server/beta/b.txt"
# Sparse: the size is what counts.
truncate -s 5000000123 "$work/server/huge.bin" || fail "no sparse file"

make_certificate
start_pyftpd --root "$work/server" --user tester \
    --password secret-pass --tls-cert "$work/cert.pem" --tls-key "$work/key.pem"
start_program

# 1. A place made by keys; its first listing asks about the certificate. The page fits the
# screen: the whole fingerprint shows, wrapped (look at the screenshot).
add_place_by_keys
wait_window '^Certificate Check$'
eval "$(xdotool getwindowgeometry --shell "$target")"
[ "$WIDTH" -le "${size%x*}" ] || fail "the Certificate Check page is $WIDTH wide on $size"
shot certificate-check
keys F1                         # Accept Once
target=
wait_title '🔒 / - Ftp Brisvane'
sleep 1
shot remote

# 2. Rows: alpha, beta, gamma, huge. Open alpha; Back focuses alpha again; Down and Return
# open the next row, beta.
keys Return
wait_title '🔒 /alpha/ - Ftp Brisvane'
keys Escape
wait_title '🔒 / - Ftp Brisvane'
sleep 0.5
keys Down Return
wait_title '🔒 /beta/ - Ftp Brisvane'
shot back-then-next
keys Escape
wait_title '🔒 / - Ftp Brisvane'
sleep 0.5

# 3. The server stops answering; opening gamma waits: the strip says so, and Back cancels the
# listing, which then says why.
kill -STOP "$server"
keys Down Return
wait_title '🔒 /gamma/ - Ftp Brisvane'
sleep 1
shot waiting-strip
keys Escape
sleep 1
shot listing-cancelled
kill -0 "$pid" 2>/dev/null || fail "the program ended"
kill -CONT "$server"

# 4. Back to the root, whose listing connects again; Properties of huge.bin (Menu, File,
# Properties): its exact size.
keys Escape
wait_title '🔒 / - Ftp Brisvane'
sleep 1
keys End
keys F2
menu_keys Down Return Down Down Return
wait_window '^File Properties$'
shot properties
keys F1
target=
sleep 0.5

kill -0 "$pid" 2>/dev/null || fail "the program ended on its own"
printf 'PASS (%s): certificate page, Back then Down and Return, stalled listing cancelled, exact size; screenshots in %s\n' \
    "$size" "$shots"
