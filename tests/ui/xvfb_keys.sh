# Shared by the Xvfb scripts (sourced, not run): clean-up and failure, the pyftpdlib server on
# loopback, keys into the program's windows, and a place made by keys as a new user would make
# it. The script sources this right after making its folder work (here names the script's
# folder, shot its screenshot) and sets window to the main window before it sends any key. It
# may define its own cleanup or fail afterwards.

pid=
server=
# The program and the server end with the script, and its folder goes.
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

# Starts tests/support/pyftpd_server.py with the given arguments; sets server and port.
start_pyftpd() {
    /usr/bin/python3 "$here/../support/pyftpd_server.py" "$@" >"$work/server.log" 2>&1 &
    server=$!
    port=
    i=0
    while [ $i -lt 100 ] && [ -z "$port" ]; do
        port=$(sed -n 's/^PORT \([0-9]*\)$/\1/p' "$work/server.log")
        [ -n "$port" ] || sleep 0.1
        i=$((i + 1))
    done
    [ -n "$port" ] || { cat "$work/server.log"; fail "the FTP server did not start"; }
}

# A self-signed certificate for CN=localhost in $work/cert.pem and $work/key.pem.
make_certificate() {
    openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=localhost -days 2 \
        -keyout "$work/key.pem" -out "$work/cert.pem" >"$work/openssl.log" 2>&1 ||
        { cat "$work/openssl.log"; fail "openssl could not make a certificate"; }
}

# Starts the program on $work's device root and config folder, with no X display variable
# but the server's, and waits for its main window (the Device view at the root); sets pid
# and window, and focuses the window. Arguments, if any, come before the program (env
# VAR=value, say).
start_program() {
    unset QT_QPA_PLATFORM
    export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" HOME="$work"
    "$@" "$program" --device-root "$work/root" --config-dir "$work/config" \
        >>"$work/out.log" 2>&1 &
    pid=$!
    window=$(timeout 30 xdotool search --sync --name '^\\ - Ftp Brisvane$' | head -n 1)
    [ -n "$window" ] || fail "no main window"
    xdotool windowfocus --sync "$window"
    sleep 1
}

# For scripts run at one screen size ($size) that keep their screenshots in $shots: shot NAME
# takes the next numbered one (SIZE-NN-NAME.png), and a failure names the size and leaves
# SIZE-failure.png.
n=0
shot() {
    n=$((n + 1))
    import -window root "$shots/$size-$(printf %02d $n)-$1.png" || fail "no screenshot"
}
sized_fail() {
    printf 'FAIL (%s): %s\n' "$size" "$*"
    cat "$work/out.log" 2>/dev/null
    import -window root "$shots/$size-failure.png" 2>/dev/null
    exit 1
}

# Waits up to 10 s for a shell test to hold.
wait_for() {
    i=0
    while [ $i -lt 100 ]; do
        eval "$1" && return 0
        sleep 0.1
        i=$((i + 1))
    done
    return 1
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
# Waits for the main window's title, for at most $2 tenths of a second (15 s by default).
wait_title() {
    i=0
    while [ $i -lt "${2:-150}" ]; do
        [ "$(title)" = "$1" ] && return 0
        sleep 0.1
        i=$((i + 1))
    done
    fail "title is '$(title)', expected '$1'"
}
# The same for a title that ends in $1 (a connection's mark may come and go in front of it).
wait_title_ending() {
    i=0
    while [ $i -lt 150 ]; do
        case "$(title)" in *"$1") return 0 ;; esac
        sleep 0.1
        i=$((i + 1))
    done
    fail "title is '$(title)', expected one that ends in '$1'"
}
# A screenshot beside the script's own, named with the given suffix.
snap() {
    command -v import >/dev/null 2>&1 || return 0
    import -window root "${shot%.png}$1.png" || fail "no screenshot $1"
}
wait_window() {
    # The newest window of that name (X gives later windows higher numbers).
    target=$(timeout 20 xdotool search --sync --onlyvisible --name "$1" | sort -n | tail -n 1)
    [ -n "$target" ] || fail "no window named '$1'"
    sleep 0.5
}

# From a first start (no place yet): the left soft key opens the Remote view, the no-place
# question is answered Yes, and the place editor (with its Advanced page for the port) is
# filled in for user "tester", password "secret-pass" on 127.0.0.1:$port. Ends with Done; the
# Remote view then connects, and keys go to the main window again.
add_place_by_keys() {
    keys F1                         # "Remote": no place yet, so the question comes
    wait_window '^Ftp Brisvane$'
    keys Return                     # Yes: the place editor
    wait_window 'Ftp Connection'
    keys ctrl+a                     # the host name's middle part is selected: all of it
    type_text 127.0.0.1
    keys Tab Tab                    # past "Anonymous" to the user name
    type_text tester
    keys Tab
    type_text secret-pass
    keys F2
    menu_keys Down Return           # Menu, "Advanced"
    sleep 1
    wait_window '^Ftp Connection$'  # the Advanced page
    keys Tab                        # the port (its text is selected)
    type_text "$port"
    keys F1                         # Done (Advanced)
    sleep 0.5
    wait_window '^Ftp Connection$'  # the place editor again
    keys F1                         # Done (the place)
    target=
}

# Copy To Device (Remote menu, File) of the focused row, the server file $1 in the server's
# root; fails unless it arrives in the device root byte for byte.
copy_row_to_device() {
    keys F2
    menu_keys Down Return Return    # Menu, File, "Copy To Device"
    i=0
    while [ $i -lt 100 ] && ! cmp -s "$work/server/$1" "$work/root/$1"; do
        sleep 0.1
        i=$((i + 1))
    done
    cmp -s "$work/server/$1" "$work/root/$1" || fail "$1 did not arrive on the device"
}

# Device settings by keys: "Prompt for Confirmation" (the third list) to "Any Overwrite &
# Delete"; with an argument, a screenshot of the page under that name first.
confirm_everything_by_keys() {
    keys F2
    menu_keys Up Up Right Return
    wait_window 'Options'
    keys Down Down Right
    [ $# -gt 0 ] && shot "$1"
    keys F1
    target=
    sleep 0.5
}
