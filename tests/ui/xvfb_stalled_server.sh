#!/bin/sh
# Black-box run on a virtual X server, driven by keys only, against a server that stops
# answering (pyftpdlib stopped with SIGSTOP) while the Remote view lists a folder: the Device
# view still lists its rows, a Remote command leaves the window answering keys (busy strip,
# Back cancels), Exit ends the process within 2 s, and the next start shows its window. Last,
# a start while the running program does not answer its single-instance socket takes over.
# Usage: xvfb_stalled_server.sh BRISVANE SHOT.png (more screenshots beside SHOT)
# Exit 77 (skipped) without xvfb-run, xdotool or pyftpdlib.
set -u
program=$1
shot=$2
here=$(cd "$(dirname "$0")" && pwd)

xvfb_screen=800x600
xvfb_tools=""
xvfb_modules="pyftpdlib"
. "$here/xvfb_enter.sh"

work=$(mktemp -d /tmp/brisvane-stall-XXXXXX)
. "$here/xvfb_keys.sh"
pid2=
# Also a stopped server or program: it is woken to end.
cleanup() {
    for p in $pid $pid2 $server; do
        kill -CONT "$p" 2>/dev/null
        kill "$p" 2>/dev/null && wait "$p" 2>/dev/null
    done
    rm -rf "$work"
}

mkdir -p "$work/root" "$work/config" "$work/runtime" "$work/server"
chmod 700 "$work/runtime"
mkdir -p "$work/server/sub"
printf 'on the server\n' >"$work/server/sub/far.txt"
printf 'on the device\n' >"$work/root/near.txt"

start_pyftpd --root "$work/server" --user tester \
    --password secret-pass

unset QT_QPA_PLATFORM
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" HOME="$work"
start() {
    "$program" --device-root "$work/root" --config-dir "$work/config" >>"$work/out.log" 2>&1 &
    pid=$!
}
start
window=$(timeout 30 xdotool search --sync --name '^\\ - Ftp Brisvane$' | head -n 1)
[ -n "$window" ] || fail "no main window"

xdotool windowfocus --sync "$window"
sleep 1
# A place for the server, made as a new user would.
add_place_by_keys
wait_title '(insecure) / - Ftp Brisvane'
sleep 1

# 1. The server stops answering; the Remote view opens its folder "sub" and waits on it.
kill -STOP "$server"
keys Down Return
# Whether the old connection is found dead before the title is shown decides its mark.
wait_title_ending '/sub/ - Ftp Brisvane'
sleep 1

# 2. The Device view: its listing does not wait for the stalled one.
keys F1
wait_title '\ - Ftp Brisvane' 50
sleep 1
snap -device

# 3. Back to the Remote view (its listing waits again) and a Remote command: New Folder.
keys F1
wait_title_ending '/sub/ - Ftp Brisvane'
sleep 1
keys F2
menu_keys Down Return Down Down Down Down Down Return
sleep 1
snap -busy
# The window answers keys while it waits: Down is taken (nothing happens), Back cancels.
keys Down
kill -0 "$pid" 2>/dev/null || fail "the program ended while busy"
keys Escape
wait_window '^Ftp Error$'
snap -cancelled
keys Return
target=
sleep 0.5

# 4. Exit (Menu, Options, Exit) while the listing still waits: gone within 2 s.
keys F2
menu_keys Down Down Down Down Down Return Down Down
begin=$(date +%s%N)
xdotool key Return
i=0
while kill -0 "$pid" 2>/dev/null && [ $i -lt 50 ]; do
    sleep 0.1
    i=$((i + 1))
done
end=$(date +%s%N)
kill -0 "$pid" 2>/dev/null && fail "the program still runs 5 s after Exit"
elapsed=$(( (end - begin) / 1000000 ))
[ "$elapsed" -le 2000 ] || fail "Exit took $elapsed ms"
wait "$pid" 2>/dev/null
pid=

# 5. A new start shows its window.
start
window=$(timeout 20 xdotool search --sync --name ' - Ftp Brisvane$' | head -n 1)
[ -n "$window" ] || fail "no window after the new start"
sleep 1
snap -again

# 6. A running program that no longer answers its socket is taken over by the next start.
kill -STOP "$pid"
pid2=$pid
start
i=0
found=
while [ $i -lt 100 ] && [ -z "$found" ]; do
    found=$(xdotool search --name ' - Ftp Brisvane$' 2>/dev/null | grep -vx "$window" | head -n 1)
    [ -n "$found" ] || sleep 0.1
    i=$((i + 1))
done
[ -n "$found" ] || fail "no window from a start beside a silent program"
kill -0 "$pid" 2>/dev/null || fail "the new start ended"
snap ""
printf 'PASS: stalled server: Device rows, busy window cancelled, Exit in %s ms, new start, takeover; screenshots beside %s\n' \
    "$elapsed" "$shot"
