#!/bin/sh
# Black-box run of the program on a virtual X server: it starts on a small device root, takes
# keys (Right, Return, Escape) and its title follows; a screenshot is left at SHOT.
# Usage: xvfb_smoke.sh BRISVANE SHOT.png       Exit 77 (skipped) without xvfb-run or xdotool.
set -u
program=$1
shot=$2

here=$(cd "$(dirname "$0")" && pwd)

xvfb_screen=800x600
xvfb_tools=""
xvfb_modules=""
. "$here/xvfb_enter.sh"

work=$(mktemp -d /tmp/brisvane-smoke-XXXXXX)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { printf 'FAIL: %s\n' "$*"; exit 1; }

# One folder only: folder rows come in the order the file system gives them.
mkdir -p "$work/root/alpha/inner" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
echo "notes" >"$work/root/notes.txt"
echo "<html></html>" >"$work/root/page.htm"
echo "x" >"$work/root/alpha/inside.txt"

# The real X server, not the offscreen platform a test runner may have set.
unset QT_QPA_PLATFORM
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" HOME="$work"
"$program" --device-root "$work/root" --config-dir "$work/config" >"$work/out.log" 2>&1 &
pid=$!

window=$(timeout 30 xdotool search --sync --name '^\\ - Ftp Brisvane$' | head -n 1)
[ -n "$window" ] || { cat "$work/out.log"; fail "no window titled '\\ - Ftp Brisvane'"; }
xdotool windowfocus --sync "$window"

wait_title() {
    i=0
    while [ $i -lt 150 ]; do
        [ "$(xdotool getwindowname "$window")" = "$1" ] && return 0
        sleep 0.1
        i=$((i + 1))
    done
    fail "title is '$(xdotool getwindowname "$window")', expected '$1'"
}

# Wait for the first listing's rows: the first row is "alpha", so Return opens it.
sleep 1
xdotool key Right
sleep 0.5
xdotool key Left
sleep 0.5
xdotool key Return
wait_title '\alpha\ - Ftp Brisvane'
xdotool key Escape
wait_title '\ - Ftp Brisvane'
xdotool key Right
sleep 1

if command -v import >/dev/null 2>&1; then
    import -window root "$shot" || fail "no screenshot"
fi
kill -0 "$pid" 2>/dev/null || fail "the program ended on its own"
printf 'PASS: title followed Return and Escape; screenshot at %s\n' "$shot"
