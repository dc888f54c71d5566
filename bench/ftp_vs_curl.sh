#!/usr/bin/env bash
# Times the FTP client (bench/ftp_transfer_driver) against curl on a local pyftpdlib server:
# a 256 MiB download, the same upload, and the listing of a folder of 10,000 entries.
#
#   bench/ftp_vs_curl.sh [BUILD_DIR]      (default: build/ at the top of the repository)
#
# Uses hyperfine when it is installed (BENCH_TIMER=bash: never), else bash's own timer over a few
# runs. BENCH_RUNS, BENCH_SIZE_MIB and BENCH_ENTRIES change the defaults (5, 256, 10000). Everything runs on
# 127.0.0.1; the server's files live in a temporary folder removed at the end.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${BRISVANE_BUILD_DIR:-$here/build}}
driver=$build/ftp_transfer_driver
[ -x "$driver" ] || driver=$build/bench/ftp_transfer_driver
if [ ! -x "$driver" ]; then
  cmake --build "$build" --target ftp_transfer_driver >/dev/null
  driver=$build/bench/ftp_transfer_driver
fi
[ -x "$driver" ] || { echo "ftp_vs_curl: no ftp_transfer_driver in $build" >&2; exit 1; }
command -v curl >/dev/null || { echo "ftp_vs_curl: curl is missing" >&2; exit 1; }
runs=${BENCH_RUNS:-5}
size_mib=${BENCH_SIZE_MIB:-256}
entries=${BENCH_ENTRIES:-10000}

work=$(mktemp -d "${TMPDIR:-/tmp}/brisvane-ftp-bench-XXXXXX")
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/root/big" "$work/local"

echo "preparing: a ${size_mib} MiB file and a folder of $entries entries"
head -c $((size_mib * 1024 * 1024)) /dev/urandom > "$work/root/file.bin"
cp "$work/root/file.bin" "$work/local/up.bin"
(cd "$work/root/big" && seq -f "entry-%05g.txt" 1 "$entries" | xargs touch)

user=bench
password=bench-pass
# A fixed passive range keeps pyftpdlib fast when connections come and go.
/usr/bin/python3 "$here/tests/support/pyftpd_server.py" --root "$work/root" --user "$user" \
  --password "$password" --passive-low 61000 --passive-high 65000 --log "$work/server.log" \
  > "$work/server.out" &
server_pid=$!
for _ in $(seq 100); do
  grep -q '^PORT ' "$work/server.out" 2>/dev/null && break
  sleep 0.1
done
port=$(sed -n 's/^PORT //p' "$work/server.out")
[ -n "$port" ] || { echo "ftp_vs_curl: the server did not start" >&2; cat "$work/server.out" >&2; exit 1; }
url=ftp://$user:$password@127.0.0.1:$port
at=127.0.0.1:$port

# name | driver command | curl command
cases=(
  "get ${size_mib} MiB|$driver $at $user $password get /file.bin $work/local/d.bin|curl -s -o $work/local/c.bin $url/file.bin"
  "put ${size_mib} MiB|$driver $at $user $password put $work/local/up.bin /d-up.bin|curl -s -T $work/local/up.bin $url/c-up.bin"
  "list $entries entries|$driver $at $user $password list /big $work/local/d.lst|curl -s -X 'LIST -aL' -o $work/local/c.lst $url/big/"
)

use_hyperfine() { [ "${BENCH_TIMER:-}" != bash ] && command -v hyperfine >/dev/null; }

# Seconds of one command: hyperfine's mean, or the median of bash's timer over the runs.
measure() {
  local command=$1
  if use_hyperfine; then
    hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/h.json" "$command" >/dev/null ||
      hyperfine --warmup 1 --runs "$runs" --export-json "$work/h.json" "$command" >/dev/null
    /usr/bin/python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"][0]; print("%.3f %.3f" % (r["mean"], r["stddev"] or 0))' "$work/h.json"
  else
    local times=() TIMEFORMAT=%R t
    bash -c "$command" >/dev/null  # warm-up
    for _ in $(seq "$runs"); do
      t=$( { time bash -c "$command" >/dev/null; } 2>&1 )
      times+=("$t")
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.3f -\n", a[int((NR+1)/2)]}'
  fi
}

tool=$(use_hyperfine && echo "hyperfine, mean of $runs runs" || echo "median of $runs runs")
printf '\n%-22s %14s %14s %10s\n' "operation ($tool)" "driver s" "curl s" "driver/curl"
for entry in "${cases[@]}"; do
  IFS='|' read -r name driver_command curl_command <<<"$entry"
  read -r d_mean d_sd <<<"$(measure "$driver_command")"
  read -r c_mean c_sd <<<"$(measure "$curl_command")"
  printf '%-22s %8s ±%-5s %8s ±%-5s %10s\n' "$name" "$d_mean" "$d_sd" "$c_mean" "$c_sd" \
    "$(awk -v a="$d_mean" -v b="$c_mean" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')"
done

# The transfers must also be right, not only fast.
cmp -s "$work/root/file.bin" "$work/local/d.bin" || { echo "ftp_vs_curl: driver download differs" >&2; exit 1; }
cmp -s "$work/local/up.bin" "$work/root/d-up.bin" || { echo "ftp_vs_curl: driver upload differs" >&2; exit 1; }
lines=$(grep -c 'entry-' "$work/local/d.lst")
[ "$lines" -eq "$entries" ] || { echo "ftp_vs_curl: driver listing has $lines of $entries entries" >&2; exit 1; }
echo "checked: download and upload are byte-identical; the listing has all $entries entries"
