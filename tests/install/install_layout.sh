#!/bin/sh
# Installs the build into a fresh prefix and checks what a desktop needs of it: the program,
# its help page, the .desktop file, the icon and the AppStream metadata; then runs the
# installed program, which must name the installed help page as its own.
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

fail=0
for f in bin/brisvane share/brisvane/brisvane.htm share/applications/brisvane.desktop \
         share/metainfo/brisvane.metainfo.xml share/icons/hicolor/64x64/apps/brisvane.png; do
    [ -f "$prefix/$f" ] || { echo "not installed: $f"; fail=1; }
done
[ -x "$prefix/bin/brisvane" ] || { echo "bin/brisvane is not executable"; fail=1; }
# Nothing of the build may be what the installed program finds.
[ ! -e "$prefix/bin/brisvane.htm" ] || { echo "help page beside the installed program"; fail=1; }
grep -q '^Exec=brisvane$' "$prefix/share/applications/brisvane.desktop" ||
    { echo ".desktop file does not start brisvane"; fail=1; }
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$prefix/share/applications/brisvane.desktop" || fail=1
fi

out=$("$prefix/bin/brisvane" --help)
expected="Help page: $prefix/share/brisvane/brisvane.htm"
echo "$out" | grep -qxF "$expected" || {
    echo "the installed program does not find its help page:"
    echo "$out" | grep 'Help page' || true
    fail=1
}
exit $fail
