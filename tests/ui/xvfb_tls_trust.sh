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

if [ -z "${BRISVANE_SMOKE_INNER:-}" ]; then
    for tool in xvfb-run xdotool openssl; do
        command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is missing"; exit 77; }
    done
    /usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null ||
        { echo "skipped: pyftpdlib is missing for /usr/bin/python3"; exit 77; }
    # pyftpdlib's TLS handler needs pyOpenSSL.
    /usr/bin/python3 -c 'import OpenSSL' 2>/dev/null ||
        { echo "skipped: the OpenSSL module is missing for /usr/bin/python3"; exit 77; }
    BRISVANE_SMOKE_INNER=1 exec xvfb-run -a -s "-screen 0 800x600x24 -nolisten tcp" \
        sh "$0" "$@"
fi

work=$(mktemp -d /tmp/brisvane-tls-trust-XXXXXX)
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
snap() {
    command -v import >/dev/null 2>&1 || return 0
    import -window root "${shot%.png}$1.png" || fail "no screenshot $1"
}

mkdir -p "$work/root" "$work/config" "$work/runtime" "$work/server"
chmod 700 "$work/runtime"
printf 'from the server\001\377\n' >"$work/server/fetch.dat"

openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=localhost -days 2 \
    -keyout "$work/key.pem" -out "$work/cert.pem" >"$work/openssl.log" 2>&1 ||
    { cat "$work/openssl.log"; fail "openssl could not make a certificate"; }

/usr/bin/python3 "$here/../support/pyftpd_server.py" --root "$work/server" --user tester \
    --password secret-pass --tls-cert "$work/cert.pem" --tls-key "$work/key.pem" \
    --log "$work/ftpd.log" >"$work/server.log" 2>&1 &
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
start() {
    "$program" --device-root "$work/root" --config-dir "$work/config" >>"$work/out.log" 2>&1 &
    pid=$!
    window=$(timeout 30 xdotool search --sync --name '^\\ - Ftp Brisvane$' | head -n 1)
    [ -n "$window" ] || fail "no main window"
    xdotool windowfocus --sync "$window"
    sleep 1
}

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
title() {
    xdotool getwindowname "$window"
}
wait_title() {
    i=0
    while [ $i -lt 150 ]; do
        [ "$(title)" = "$1" ] && return 0
        sleep 0.1
        i=$((i + 1))
    done
    fail "title is '$(title)', expected '$1'"
}
wait_window() {
    # The newest window of that name (X gives later windows higher numbers).
    target=$(timeout 20 xdotool search --sync --onlyvisible --name "$1" | sort -n | tail -n 1)
    [ -n "$target" ] || fail "no window named '$1'"
    sleep 0.5
}

# 1. A place for the server, made as a new user would (see xvfb_first_run.sh).
start
keys F1                         # "Remote": no place yet, so the question comes
wait_window '^Ftp Brisvane$'
keys Return                     # Yes: the place editor
wait_window 'Ftp Connection'
keys ctrl+a
type_text 127.0.0.1
keys Tab Tab
type_text tester
keys Tab
type_text secret-pass
keys F2
menu_keys Down Return           # Menu, "Advanced"
sleep 1
wait_window '^Ftp Connection$'
keys Tab
type_text "$port"
keys F1
sleep 0.5
wait_window '^Ftp Connection$'
keys F1                         # Done: the listing connects and meets the certificate

# 2. The Certificate Check page: shown, named after its server's certificate; Accept Once.
wait_window '^Certificate Check$'
snap -question
[ "$(title)" = '/ - Ftp Brisvane' ] || fail "title is '$(title)' while the question is open"
keys F1                         # Accept Once
target=
wait_title '🔒 / - Ftp Brisvane'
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
snap -accepted

# 3. A new start: the answer was for the last run only, so the question comes again. Cancel:
# no login (the server logs every one), no lock, no file.
kill "$pid" && wait "$pid" 2>/dev/null
pid=
rm -f "$work/root/fetch.dat"
logins=$(grep -c 'logged in' "$work/ftpd.log")
start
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
