#!/usr/bin/env python3
"""Ratios of our client to curl and lftp from the per-run rows of bench/peers/peers.sh.

usage: ratios.py RESULTS.tsv [HEADER.txt]
Prints each target with its ratio (medians of the measured runs, warm-ups left out) and
ends with a Markdown table for the README. Rates: MB/s = 10^6 bytes/s; LIST in seconds;
the folder copy in files/s.
"""
import csv
import statistics
import sys

OURS = "brisvane"
SERVERS = ("pyftpdlib", "vsftpd")
# Big-file cases, in MB/s; tlsget and tlsput are get and put over explicit TLS.
TRANSFERS = ("get", "put", "tlsget", "tlsput")


def load(path):
    groups = {}
    with open(path, newline="") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            if int(row["run"]) < 1:
                continue
            groups.setdefault((row["server"], row["case"], row["client"]), []).append(row)
    return groups


def median_time(rows):
    good = [r for r in rows if r["rc"] == "0" and r["check"] == "ok"]
    if not good:
        return None
    return statistics.median(float(r["wall_s"]) for r in good)


def rate(case, rows):
    t = median_time(rows)
    if t is None or t <= 0:
        return None
    b, items = int(rows[0]["bytes"]), int(rows[0]["items"])
    if case in TRANSFERS:
        return b / t / 1e6
    return items / t


def fmt(x, digits=0):
    return "-" if x is None else f"{x:.{digits}f}"


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    g = load(sys.argv[1])

    # (case, peer, minimum ratio of our rate to the peer's)
    targets = [("get", "curl", 1.0), ("get", "lftp", 0.9), ("put", "curl", 1.0),
               ("put", "lftp", 0.9), ("list", "curl", 1.0), ("mirror", "lftp", 0.8),
               ("tlsget", "curl", 0.9), ("tlsput", "curl", 0.9)]
    print()
    print("Ratios of our client to its peers (rate / rate; for LIST, the peer's time / ours):")
    missed = 0
    for server in SERVERS:
        for case, peer, minimum in targets:
            ours, theirs = g.get((server, case, OURS)), g.get((server, case, peer))
            if not ours or not theirs:
                continue
            a, b = median_time(ours), median_time(theirs)
            if a is None or b is None:
                print(f"  {server:9} {case:6} vs {peer:4}: FAILED runs, no ratio")
                missed += 1
                continue
            ratio = b / a
            ok = ratio >= minimum
            missed += not ok
            print(f"  {server:9} {case:6} vs {peer:4}: {ratio:5.2f}x  (target >= {minimum}x) "
                  f"{'ok' if ok else 'MISSED'}")
    for server in SERVERS:
        for case in TRANSFERS:
            rows = g.get((server, case, OURS))
            if rows:
                peak = max(int(r["maxrss_kb"] or 0) for r in rows) / 1024
                ok = peak < 16
                missed += not ok
                print(f"  {server:9} {case:6} peak memory: {peak:.1f} MiB  (target < 16 MiB) "
                      f"{'ok' if ok else 'MISSED'}")
    print(f"  {'every target met' if missed == 0 else f'{missed} target(s) missed'}")

    header = ""
    if len(sys.argv) == 3:
        with open(sys.argv[2]) as f:
            lines = [l[2:].strip() for l in f if l.startswith("# ")]
        header = "; ".join(l for l in lines if l.startswith(("FTP client peers", "machine", "load")))
    print()
    print("Markdown for the README:")
    print()
    if header:
        print(header)
        print()
    servers = [s for s in SERVERS if any(k[0] == s for k in g)]
    print(f"| case ({' / '.join(servers)}) | our client | curl | lftp | ours / curl | ours / lftp |")
    print("|---|---|---|---|---|---|")

    def cell(case, client, digits, as_time=False):
        vals = []
        for s in servers:
            rows = g.get((s, case, client))
            v = (median_time(rows) if as_time else rate(case, rows)) if rows else None
            vals.append(fmt(v, digits))
        return " / ".join(vals)

    def ratio_cell(case, peer):
        vals = []
        for s in servers:
            ours, theirs = g.get((s, case, OURS)), g.get((s, case, peer))
            a = median_time(ours) if ours else None
            b = median_time(theirs) if theirs else None
            vals.append(f"{b / a:.2f}x" if a and b else "-")
        return " / ".join(vals)

    mib = next((int(r[0]["bytes"]) // 1048576 for k, r in g.items() if k[1] in TRANSFERS), 256)
    n_list = next((int(r[0]["items"]) for k, r in g.items() if k[1] == "list"), 10000)
    n_small = next((int(r[0]["items"]) for k, r in g.items() if k[1] == "mirror"), 1000)
    print(f"| get {mib} MiB, MB/s | {cell('get', OURS, 0)} | {cell('get', 'curl', 0)} | "
          f"{cell('get', 'lftp', 0)} | {ratio_cell('get', 'curl')} | {ratio_cell('get', 'lftp')} |")
    print(f"| put {mib} MiB, MB/s | {cell('put', OURS, 0)} | {cell('put', 'curl', 0)} | "
          f"{cell('put', 'lftp', 0)} | {ratio_cell('put', 'curl')} | {ratio_cell('put', 'lftp')} |")
    for case in ("tlsget", "tlsput"):
        if any(k[1] == case for k in g):
            print(f"| {case[3:]} {mib} MiB over TLS, MB/s | {cell(case, OURS, 0)} | "
                  f"{cell(case, 'curl', 0)} | {cell(case, 'lftp', 0)} | "
                  f"{ratio_cell(case, 'curl')} | {ratio_cell(case, 'lftp')} |")
    print(f"| LIST {n_list:,} entries, s | {cell('list', OURS, 3, True)} | "
          f"{cell('list', 'curl', 3, True)} | {cell('list', 'lftp', 3, True)} | "
          f"{ratio_cell('list', 'curl')} | {ratio_cell('list', 'lftp')} |")
    print(f"| {n_small:,} small files through the queue (lftp: `mirror`), files/s | "
          f"{cell('mirror', OURS, 0)} | | {cell('mirror', 'lftp', 0)} | | "
          f"{ratio_cell('mirror', 'lftp')} |")
    peaks = []
    for s in servers:
        rows = [r for c in TRANSFERS for r in g.get((s, c, OURS), [])]
        peaks.append(f"{max(int(r['maxrss_kb'] or 0) for r in rows) / 1024:.1f}" if rows else "-")
    print(f"| peak memory of our {mib} MiB get/put (plain and TLS), MiB | {' / '.join(peaks)} | | | | |")
    print()
    print("Medians of the measured runs; whole processes timed from outside (start, connect and")
    print("login included); ratios are the peer's time over ours (above 1: we are faster).")


if __name__ == "__main__":
    main()
