#!/bin/sh
# Black-box run of the user feedback on a virtual X server of a given size, driven by keys:
# the window fits the screen, file types have their icons (details columns where there is
# room), "Prompt for Confirmation" set to "Any Overwrite & Delete" in the Device settings asks
# before a Delete and before Copy To Device replaces a device file, the queued copy says so,
# help opens in the built-in viewer without a browser, and Open without a launcher says so.
# Screenshots go to SHOTS (PREFIX-NN-name.png).
# Usage: xvfb_feedback.sh BRISVANE SHOTS WIDTHxHEIGHT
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
work=$(mktemp -d /tmp/brisvane-feedback-XXXXXX)
. "$here/xvfb_keys.sh"
fail() { sized_fail "$@"; }

mkdir -p "$work/root/docs" "$work/root/$(printf 'caf\351')" "$work/config" "$work/runtime" \
    "$work/server"
chmod 700 "$work/runtime"
echo "local edits" >"$work/root/notes.txt"
echo "<html><body>page</body></html>" >"$work/root/page.html"
printf '\377\330\377\340JFIF' >"$work/root/photo.jpg"
printf 'MZ\220\000' >"$work/root/setup.exe"
echo "from the server" >"$work/server/notes.txt"

start_pyftpd --root "$work/server" --user tester \
    --password secret-pass

# The real X server; no desktop, no browser, no launcher.
unset QT_QPA_PLATFORM XDG_CURRENT_DESKTOP BROWSER
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" HOME="$work"
export PATH=/usr/bin:/bin
"$program" --device-root "$work/root" --config-dir "$work/config" >"$work/out.log" 2>&1 &
pid=$!

window=$(timeout 30 xdotool search --sync --name '^\\ - Ftp Brisvane$' | head -n 1)
[ -n "$window" ] || fail "no main window"

# The window fits the screen.
eval "$(xdotool getwindowgeometry --shell "$window")"
screen_w=${size%x*}
screen_h=${size#*x}
[ $((X + WIDTH)) -le "$screen_w" ] && [ $((Y + HEIGHT)) -le "$screen_h" ] ||
    fail "window ${WIDTH}x${HEIGHT}+$X+$Y does not fit the ${size} screen"
echo "window ${WIDTH}x${HEIGHT}+$X+$Y on ${size}"

xdotool windowfocus --sync "$window"
sleep 1
shot device

# Device settings: "Prompt for Confirmation" (the third list) to "Any Overwrite & Delete".
keys F2
menu_keys Up Up Right Return
wait_window 'Options'
keys Down Down Right
shot options
keys F1
target=
sleep 0.5

# Rows: the folders "caf?" and "docs", then notes, page, photo, setup. Delete on "setup" asks;
# Escape answers No and the file stays.
keys Down Down Down Down Down
keys Delete
wait_window '^Confirm Delete$'
shot confirm-delete
keys Escape
target=
[ -f "$work/root/setup.exe" ] || fail "setup.exe was deleted although No was answered"

# Open "page" without any launcher: a box says so.
keys Up Up
keys Return
wait_window '^Open$'
shot open-without-launcher
keys Return
target=

# Help without a browser: the built-in viewer.
keys F2
menu_keys Up Return
wait_window '^Help$'
shot help-viewer
keys Escape
target=

# The Remote view: add the loopback place by keys, as on a first run.
add_place_by_keys
wait_title '(insecure) / - Ftp Brisvane'
sleep 1
shot remote

# Copy To Device onto the device's own notes.txt: the question first, Yes replaces it.
keys Down
keys F2
menu_keys Down Return Return
wait_window '^Confirm Overwrite$'
shot confirm-overwrite
keys Return
target=
sleep 0.3
shot queued-note
i=0
while [ $i -lt 100 ] && ! cmp -s "$work/server/notes.txt" "$work/root/notes.txt"; do
    sleep 0.1
    i=$((i + 1))
done
cmp -s "$work/server/notes.txt" "$work/root/notes.txt" || fail "notes.txt was not replaced"

kill -0 "$pid" 2>/dev/null || fail "the program ended on its own"
printf 'PASS (%s): fits the screen, confirmations, open and help boxes, queued note; shots in %s\n' \
    "$size" "$shots"
