#!/bin/sh
# Black-box run on a virtual X server, driven by keys only: a place added by keys logs in over
# TLS to a pyftpdlib server on loopback (its self-signed certificate accepted once). The server
# is then started again on the same port without TLS, as someone who strips AUTH TLS on the way
# would make it look. A new start of the program refuses the place with (QTX-TLS-4) and a box
# that says what changed; the server sees no user name and no login.
# Usage: xvfb_tls_dropped.sh BRISVANE SHOT.png
# Exit 77 (skipped) without xvfb-run, xdotool, openssl, pyftpdlib or Python's OpenSSL module.
set -u
program=$1
shot=$2
here=$(cd "$(dirname "$0")" && pwd)

xvfb_screen=800x600
xvfb_tools="openssl"
xvfb_modules="pyftpdlib OpenSSL"
. "$here/xvfb_enter.sh"

work=$(mktemp -d /tmp/brisvane-tls-dropped-XXXXXX)
. "$here/xvfb_keys.sh"
mkdir -p "$work/root" "$work/config" "$work/runtime" "$work/server"
chmod 700 "$work/runtime"
printf 'from the server\n' >"$work/server/fetch.dat"

openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=localhost -days 2 \
    -keyout "$work/key.pem" -out "$work/cert.pem" >"$work/openssl.log" 2>&1 ||
    { cat "$work/openssl.log"; fail "openssl could not make a certificate"; }
start_pyftpd --root "$work/server" --user tester --password secret-pass \
    --tls-cert "$work/cert.pem" --tls-key "$work/key.pem" --log "$work/ftpd.log"

unset QT_QPA_PLATFORM
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" HOME="$work"

# 1. The place logs in over TLS once ("Use TLS if the server offers it", Accept Once).
start_program
add_place_by_keys
wait_window '^Certificate Check$'
keys F1                         # Accept Once
target=
wait_title '🔒 / - Ftp Brisvane'
sleep 1
snap -encrypted
kill "$pid" && wait "$pid" 2>/dev/null
pid=

# 2. The same port, now without TLS.
kill "$server" && wait "$server" 2>/dev/null
server=
tls_port=$port
start_pyftpd --root "$work/server" --user tester --password secret-pass --port "$tls_port" \
    --log "$work/plain.log"

# 3. A new start: refused before the login, with a box that says what changed.
start_program
keys F1                         # "Remote"
wait_window '^Encryption Missing - Ftp Brisvane$'
snap -refused
keys Return                     # OK
target=
sleep 1
snap -listing
grep -q 'logged in' "$work/plain.log" && fail "the program logged in without TLS"
grep -q 'USER' "$work/plain.log" && fail "the user name was sent without TLS"
if command -v import >/dev/null 2>&1; then
    import -window root "$shot" || fail "no screenshot"
fi
kill -0 "$pid" 2>/dev/null || fail "the program ended on its own"
printf 'PASS: TLS used once, then refused when the server dropped it; screenshots at %s\n' \
    "${shot%.png}*.png"
