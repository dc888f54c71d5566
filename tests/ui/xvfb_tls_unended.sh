#!/bin/sh
# Black-box run on a virtual X server, driven by keys only, against a pyftpdlib server on
# loopback whose TLS data connections end without close_notify and which tells no file size.
# Copy To Device of its file is refused with the Ftp Error box (screenshot SHOT-box.png): the
# device's file of that name stays as it was, and what arrived waits in the partial file.
# Usage: xvfb_tls_unended.sh BRISVANE SHOT.png
# Exit 77 (skipped) without xvfb-run, xdotool, openssl, pyftpdlib or Python's OpenSSL module.
set -u
program=$1
shot=$2
here=$(cd "$(dirname "$0")" && pwd)

xvfb_screen=800x600
xvfb_tools="openssl"
xvfb_modules="pyftpdlib OpenSSL"
. "$here/xvfb_enter.sh"

work=$(mktemp -d /tmp/brisvane-tls-unended-XXXXXX)
. "$here/xvfb_keys.sh"
mkdir -p "$work/root" "$work/config" "$work/runtime" "$work/server"
chmod 700 "$work/runtime"
head -c 200000 /dev/urandom >"$work/server/fetch.dat"
printf 'the earlier file\n' >"$work/root/fetch.dat"
cp "$work/root/fetch.dat" "$work/earlier"

openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=localhost -days 2 \
    -keyout "$work/key.pem" -out "$work/cert.pem" >"$work/openssl.log" 2>&1 ||
    { cat "$work/openssl.log"; fail "openssl could not make a certificate"; }
start_pyftpd --root "$work/server" --user tester --password secret-pass \
    --tls-cert "$work/cert.pem" --tls-key "$work/key.pem" --tls-data-unended

unset QT_QPA_PLATFORM
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" HOME="$work"
"$program" --device-root "$work/root" --config-dir "$work/config" >"$work/out.log" 2>&1 &
pid=$!
window=$(timeout 30 xdotool search --sync --name '^\\ - Ftp Brisvane$' | head -n 1)
[ -n "$window" ] || fail "no main window"
xdotool windowfocus --sync "$window"
sleep 1

add_place_by_keys
wait_window '^Certificate Check$'
keys F1                         # Accept Once
target=
wait_title '🔒 / - Ftp Brisvane'
sleep 1
keys Down                       # the one row, "fetch"
keys F2
menu_keys Down Return Return    # Menu, File, "Copy To Device"
wait_window '^Ftp Error$'
snap -box
keys Return                     # OK
target=

cmp -s "$work/root/fetch.dat" "$work/earlier" || fail "the device's fetch.dat was replaced"
[ -s "$work/root/.fetch.dat.brisvane-part" ] || fail "nothing kept in the partial file"

if command -v import >/dev/null 2>&1; then
    import -window root "$shot" || fail "no screenshot"
fi
kill -0 "$pid" 2>/dev/null || fail "the program ended on its own"
printf 'PASS: the download without close_notify was refused, the old file kept, the partial file kept; screenshots at %s\n' \
    "${shot%.png}*.png"
