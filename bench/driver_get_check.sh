#!/usr/bin/env bash
# The transfer driver's get keeps an existing target until the new file is complete: against a
# pyftpdlib server on 127.0.0.1, a download cut part-way and a missing file leave the old target
# as it was (and no temporary file beside it); a good download replaces it.
#
#   bench/driver_get_check.sh DRIVER
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
driver=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/brisvane-driver-get-XXXXXX")
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "driver_get_check: $*" >&2; exit 1; }

mkdir -p "$work/root" "$work/local"
head -c 300000 /dev/urandom > "$work/root/file.bin"
/usr/bin/python3 "$here/tests/support/pyftpd_server.py" --root "$work/root" --user u \
  --password p --cut-first-download 0.5 > "$work/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  grep -q '^PORT ' "$work/server.out" 2>/dev/null && break
  sleep 0.1
done
port=$(sed -n 's/^PORT //p' "$work/server.out")
[ -n "$port" ] || { echo "driver_get_check: the server did not start (skipped)"; cat "$work/server.out"; exit 0; }

target=$work/local/target.bin
printf 'the earlier file\n' > "$target"
cp "$target" "$work/earlier"
only_target() { [ "$(ls -A "$work/local")" = target.bin ] || fail "left beside the target: $(ls -A "$work/local")"; }

# The first download is cut half-way by the server.
if "$driver" --timeout 10 127.0.0.1:$port u p get /file.bin "$target" 2> "$work/err"; then
  fail "a cut download succeeded"
fi
cat "$work/err"
cmp -s "$target" "$work/earlier" || fail "a cut download changed the target"
only_target

if "$driver" --timeout 10 127.0.0.1:$port u p get /missing.bin "$target" 2> "$work/err"; then
  fail "the download of a missing file succeeded"
fi
grep -q '550' "$work/err" || fail "the failure does not give the server's refusal: $(cat "$work/err")"
cmp -s "$target" "$work/earlier" || fail "a refused download changed the target"
only_target

"$driver" --timeout 10 127.0.0.1:$port u p get /file.bin "$target" || fail "a good download failed"
cmp -s "$target" "$work/root/file.bin" || fail "the downloaded file differs"
only_target
echo "driver_get_check: ok"
