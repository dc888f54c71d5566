#!/usr/bin/env bash
# The benchmark kit in one command: our client against curl and lftp on pyftpdlib and vsftpd
# (vsftpd needs root; it is skipped otherwise), every server bound to 127.0.0.1 only:
#   - get and put of one 256 MiB file (bench/ftp_transfer_driver);
#   - the same get and put over explicit TLS (tlsget, tlsput; a certificate made at the start);
#   - LIST of a folder of 10,000 entries (the same driver, as the Remote view lists);
#   - a folder of 1,000 x 4 KiB files copied to the device through the real Remote source and
#     queue (bench/queue_copy_driver) against `lftp mirror`.
# Medians of 5 runs after a warm-up; prints the peers' table, the ratios with their targets and
# peak memory, and a Markdown table for the README.
#
#   bench/run.sh [BUILD_DIR]          (default: build/ at the top of the repository)
#
# Knobs: those of bench/peers/peers.sh (RUNS, SERVERS, CASES, BIG_MIB, LIST_N, SMALL_N, ...;
# bench/peers/peers.sh -h). RESULTS_TSV=file keeps every run's raw row.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-${BRISVANE_BUILD:-$here/build}}" && pwd)
cmake --build "$build" --target ftp_transfer_driver queue_copy_driver >/dev/null
export BRISVANE_BUILD=$build
export CLIENTS=${CLIENTS:-"brisvane curl lftp"}
export CASES=${CASES:-"get put list mirror tlsget tlsput"}
# The per-file loops and lftp's other variants take minutes and are no target.
export SKIP_VARIANTS=${SKIP_VARIANTS-"curl:loop curl:glob lftp:cls lftp:p1 lftp:p4 lftp:reconnect"}

work=$(mktemp -d "${TMPDIR:-/tmp}/brisvane-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
RESULTS_TSV=$work/results.tsv "$here/bench/peers/peers.sh" run | tee "$work/peers.txt"
if [ -n "${RESULTS_TSV:-}" ]; then cp "$work/results.tsv" "$RESULTS_TSV"; fi
python3 "$here/bench/ratios.py" "$work/results.tsv" "$work/peers.txt"
