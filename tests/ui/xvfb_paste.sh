#!/bin/sh
# Black-box run of paste and of a view that follows the queue, on a virtual X server of a
# given size, driven by keys: with "Prompt for Confirmation" at "Any Overwrite & Delete", a
# paste over an existing file asks with Replace and Cancel and Replace replaces it; a paste
# into the file's own folder makes "NAME (copy).EXT"; after Move To Remote the Device view
# drops the moved row by itself. Screenshots go to SHOTS (PREFIX-NN-name.png).
# Usage: xvfb_paste.sh BRISVANE SHOTS WIDTHxHEIGHT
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
work=$(mktemp -d /tmp/brisvane-paste-XXXXXX)
. "$here/xvfb_keys.sh"
fail() { sized_fail "$@"; }

# Device rows: the folder "over", then the files "mover" and "report".
mkdir -p "$work/root/over" "$work/config" "$work/runtime" "$work/server"
chmod 700 "$work/runtime"
echo "the new report" >"$work/root/report.txt"
echo "the old report" >"$work/root/over/report.txt"
echo "moving out" >"$work/root/mover.txt"

start_pyftpd --root "$work/server" --user tester --password secret-pass

unset QT_QPA_PLATFORM XDG_CURRENT_DESKTOP BROWSER
export PATH=/usr/bin:/bin
start_program

confirm_everything_by_keys

# Copy "report", open "over" and paste: the question, then Replace (the default button).
keys Down Down
keys ctrl+c
keys Up Up Return
sleep 0.5
keys ctrl+v
wait_window '^Confirm Overwrite$'
shot confirm-overwrite
keys Return
target=
wait_for 'cmp -s "$work/root/report.txt" "$work/root/over/report.txt"' ||
    fail "Replace did not replace over/report.txt"
shot replaced

# Back to the root and paste there: a copy beside the copied file.
keys Escape
sleep 0.5
keys ctrl+v
wait_for '[ -f "$work/root/report (copy).txt" ]' || fail "no 'report (copy).txt'"
cmp -s "$work/root/report.txt" "$work/root/report (copy).txt" || fail "the copy differs"
sleep 0.5
shot same-folder-copy

# The Remote view with a place made by keys, then back to the Device view.
add_place_by_keys
wait_title '(insecure) / - Ftp Brisvane'
keys F1
wait_title '\ - Ftp Brisvane'
sleep 0.5
shot device-again

# Move To Remote of "mover" (the second row): the view drops it without a Refresh.
keys Home Down
keys F2
menu_keys Down Return Down Return   # Menu, File, "Move To Remote"
wait_for '[ -f "$work/server/mover.txt" ] && [ ! -f "$work/root/mover.txt" ]' ||
    fail "mover.txt was not moved"
sleep 1.5
shot after-move
# The list asked by keys: the second row now is a "report" (Copy, then Paste beside it makes
# one more copy); had the view kept "mover", its copy would find nothing to copy.
keys Home Down
keys ctrl+c
keys ctrl+v
wait_for '[ "$(ls "$work/root" | grep -c "^report (copy")" -eq 2 ]' ||
    fail "the Device view still lists the moved row"
kill -0 "$pid" 2>/dev/null || fail "the program ended on its own"
printf 'PASS (%s): paste asks and replaces, same-folder copy, move drops the row; shots in %s\n' \
    "$size" "$shots"
