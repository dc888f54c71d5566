#!/bin/sh
# Black-box run on a virtual X server, driven by keys only, against a pyftpdlib server on
# loopback that speaks TLS with a self-signed certificate made here. A place is added by keys;
# its first listing puts the Certificate Check page up, Accept Once connects (the Remote title
# starts with the lock) and Copy To Device brings a file over byte for byte. A new start of
# the program asks again (the answer was for that run only); Cancel then leaves no listing
# and no file.
# Usage: xvfb_tls_trust.sh BRISVANE SHOT.png
# Exit 77 (skipped) without xvfb-run, xdotool, openssl, pyftpdlib or Python's OpenSSL module.
set -u
program=$1
shot=$2
here=$(cd "$(dirname "$0")" && pwd)

xvfb_screen=800x600
xvfb_tools="openssl"
xvfb_modules="pyftpdlib OpenSSL"
. "$here/xvfb_enter.sh"

work=$(mktemp -d /tmp/brisvane-tls-trust-XXXXXX)
. "$here/xvfb_keys.sh"
mkdir -p "$work/root" "$work/config" "$work/runtime" "$work/server"
chmod 700 "$work/runtime"
printf 'from the server\001\377\n' >"$work/server/fetch.dat"

make_certificate

start_pyftpd --root "$work/server" --user tester \
    --password secret-pass --tls-cert "$work/cert.pem" --tls-key "$work/key.pem" \
    --log "$work/ftpd.log"

# 1. A place for the server, made as a new user would.
start_program
add_place_by_keys

# 2. The Certificate Check page: shown, named after its server's certificate; Accept Once.
wait_window '^Certificate Check$'
snap -question
[ "$(title)" = '/ - Ftp Brisvane' ] || fail "title is '$(title)' while the question is open"
keys F1                         # Accept Once
target=
wait_title '🔒 / - Ftp Brisvane'
sleep 1
keys Down                       # the one row, "fetch"
copy_row_to_device fetch.dat
snap -accepted

# 3. A new start: the answer was for the last run only, so the question comes again. Cancel:
# no login (the server logs every one), no lock, no file.
kill "$pid" && wait "$pid" 2>/dev/null
pid=
rm -f "$work/root/fetch.dat"
logins=$(grep -c 'logged in' "$work/ftpd.log")
start_program
keys F1
wait_window '^Certificate Check$'
keys F2                         # Cancel
target=
wait_title '/ - Ftp Brisvane'
sleep 2
snap -declined
[ "$(grep -c 'logged in' "$work/ftpd.log")" = "$logins" ] ||
    fail "the program logged in after the certificate was declined"
[ -z "$(ls -A "$work/root")" ] || fail "files on the device after Cancel: $(ls -A "$work/root")"

if command -v import >/dev/null 2>&1; then
    import -window root "$shot" || fail "no screenshot"
fi
kill -0 "$pid" 2>/dev/null || fail "the program ended on its own"
printf 'PASS: certificate accepted once, fetch.dat copied over TLS; declined, no login; screenshots at %s\n' \
    "${shot%.png}-*.png"
