#!/bin/sh
# Black-box run on a virtual X server, driven by keys only, in a session where no Secret Service
# can be reached: no session bus address, and no dbus-launch on the PATH to start one for the
# display (libsecret then fails with a spawn error). A place for a pyftpdlib server on loopback
# is added by keys and saved; its password goes to the owner-only credentials file. A new start
# of the program logs in with it, without asking, and lists the server's file. With the file
# gone, the next start asks for the password before it logs in and remembers it.
# Usage: xvfb_no_keyring.sh BRISVANE SHOT.png
# Exit 77 (skipped) without xvfb-run, xdotool or pyftpdlib.
set -u
program=$1
shot=$2
here=$(cd "$(dirname "$0")" && pwd)

xvfb_screen=800x600
xvfb_tools=""
xvfb_modules="pyftpdlib"
. "$here/xvfb_enter.sh"

work=$(mktemp -d /tmp/brisvane-no-keyring-XXXXXX)
. "$here/xvfb_keys.sh"
mkdir -p "$work/root" "$work/config" "$work/runtime" "$work/server" "$work/bin"
chmod 700 "$work/runtime"
printf 'from the server\001\377\n' >"$work/server/fetch.dat"

start_pyftpd --root "$work/server" --user tester --password secret-pass --log "$work/ftpd.log"

unset QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" HOME="$work"

# 1. The place, made as a new user would; it logs in and lists.
start_program env PATH="$work/bin"   # no dbus-launch to spawn, whatever is installed
add_place_by_keys
wait_title '(insecure) / - Ftp Brisvane'
[ -f "$work/config/credentials" ] || fail "the password was stored nowhere"
[ "$(stat -c %a "$work/config/credentials")" = 600 ] || fail "the credentials file is not owner-only"
grep -q secret-pass "$work/config/credentials" && fail "the password is in plain text in the file"
grep -q -a secret-pass "$work/config/registry.sqlite3" && fail "the password is in the settings"
snap -saved

# 2. A new start: the Remote view logs in with the stored password, without a question.
kill "$pid" && wait "$pid" 2>/dev/null
pid=
logins=$(grep -c 'logged in' "$work/ftpd.log")
start_program env PATH="$work/bin"   # no dbus-launch to spawn, whatever is installed
keys F1                         # "Remote"
wait_title '(insecure) / - Ftp Brisvane'
sleep 1
xdotool search --onlyvisible --name '^Password$' >/dev/null 2>&1 && fail "the password was asked for"
[ "$(grep -c 'logged in' "$work/ftpd.log")" -gt "$logins" ] || fail "no login after the restart"
keys Down                       # the one row, "fetch"
copy_row_to_device fetch.dat
snap -restarted

# 3. The stored password gone: the next start asks for it before the login (the Password page),
# and "Remember" stores it again.
kill "$pid" && wait "$pid" 2>/dev/null
pid=
rm -f "$work/config/credentials"
logins=$(grep -c 'logged in' "$work/ftpd.log")
start_program env PATH="$work/bin"
keys F1                         # "Remote"
wait_window '^Password$'
snap -asked
[ "$(grep -c 'logged in' "$work/ftpd.log")" = "$logins" ] || fail "logged in before the password was given"
type_text secret-pass
keys Tab space                  # "Remember"
keys F1                         # Done
target=
wait_title '(insecure) / - Ftp Brisvane'
[ -f "$work/config/credentials" ] || fail "the remembered password was not stored"

if command -v import >/dev/null 2>&1; then
    import -window root "$shot" || fail "no screenshot"
fi
kill -0 "$pid" 2>/dev/null || fail "the program ended on its own"
printf 'PASS: no Secret Service; password kept in the owner-only file, logged in after a restart; screenshots at %s\n' \
    "${shot%.png}*.png"
