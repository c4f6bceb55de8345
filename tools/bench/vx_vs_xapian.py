#!/usr/bin/env python3
"""Index a real corpus with vx and with Xapian's omindex, then run the same
100 queries with `vx search` and with `quest`, in one run.

Reports index time, index size and query latency (median, 95th percentile)
of both and their ratios (ours / Xapian's: below 1 means ours is faster or
smaller). Every command is a whole program run, as a user would run it.

usage: tools/bench/vx_vs_xapian.py [--vx build/bin/vx] [--corpus DIR]
       (default corpus: a copy of every HTML file under /usr/share/doc)
Needs omindex (xapian-omega) and quest (xapian-tools): installs them with
scripts/setup-deps.sh --bench-peers-only when missing.
"""
import argparse
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def run(cmd, **kw):
    t = time.perf_counter()
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)
    return time.perf_counter() - t, r


def tree_size(path):
    total = 0
    for root, _, files in os.walk(path):
        for f in files:
            total += os.path.getsize(os.path.join(root, f))
    return total


def html_corpus(dest):
    n = 0
    for root, _, files in os.walk("/usr/share/doc"):
        for f in files:
            if f.lower().endswith((".html", ".htm")):
                src = os.path.join(root, f)
                if os.path.islink(src) or not os.path.isfile(src):
                    continue
                rel = os.path.relpath(src, "/usr/share/doc")
                os.makedirs(os.path.join(dest, os.path.dirname(rel)), exist_ok=True)
                shutil.copy2(src, os.path.join(dest, rel))
                n += 1
    return n


def words_of(path):
    with open(path, "rb") as f:
        text = f.read().decode("utf-8", "replace")
    text = re.sub(r"(?is)<(script|style)\b.*?</\1>", " ", text)
    text = re.sub(r"(?s)<[^>]*>", " ", text)
    text = re.sub(r"&[a-zA-Z]+;|&#\d+;", " ", text)
    return [w.lower() for w in re.findall(r"[A-Za-z]+", text)]


def make_queries(corpus, count=100, seed=1):
    rng = random.Random(seed)
    files = []
    for root, _, names in os.walk(corpus):
        files += [os.path.join(root, n) for n in names]
    files.sort()
    docs = [w for w in (words_of(f) for f in rng.sample(files, min(len(files), 60))) if len(w) > 20]
    vocab = sorted({w for d in docs for w in d if 4 <= len(w) <= 12})
    pick = lambda: rng.choice(vocab)
    ours, theirs = [], []
    for i in range(count):
        kind = i % 10
        if kind < 5:  # one word
            w = pick()
            ours.append(w), theirs.append(w)
        elif kind < 7:  # both words
            a, b = pick(), pick()
            ours.append(f"{a} & {b}"), theirs.append(f"{a} AND {b}")
        elif kind < 8:  # either word
            a, b = pick(), pick()
            ours.append(f"{a} | {b}"), theirs.append(f"{a} OR {b}")
        else:  # a phrase of two adjacent words taken from a document
            d = rng.choice(docs)
            p = rng.randrange(len(d) - 1)
            a, b = d[p], d[p + 1]
            ours.append(f"{a} {b}"), theirs.append(f'"{a} {b}"')
    return ours, theirs


def percentile(values, q):
    v = sorted(values)
    k = max(0, min(len(v) - 1, int(round(q * (len(v) - 1)))))
    return v[k]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--vx", default=os.path.join(os.path.dirname(__file__), "../../build/bin/vx"))
    ap.add_argument("--corpus")
    args = ap.parse_args()
    vx = os.path.abspath(args.vx)
    if not (shutil.which("omindex") and shutil.which("quest")):
        setup = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts/setup-deps.sh")
        subprocess.run([setup, "--bench-peers-only"], check=True)
    for tool in ("omindex", "quest"):
        if not shutil.which(tool):
            sys.exit(f"{tool} missing: scripts/setup-deps.sh --bench-peers-only could not install it")
    if not os.path.exists(vx):
        sys.exit(f"{vx} missing: build the vx target first")

    work = tempfile.mkdtemp(prefix="vx_bench_")
    try:
        corpus = args.corpus
        if not corpus:
            corpus = os.path.join(work, "corpus")
            n = html_corpus(corpus)
            print(f"corpus: {n} HTML files from /usr/share/doc, {tree_size(corpus) / 1e6:.1f} MB")
        ours_db, their_db = os.path.join(work, "vx"), os.path.join(work, "xapian")
        run(["sync"])
        t_ours, r = run([vx, "index", "--quiet", ours_db, corpus])
        if r.returncode:
            sys.exit("vx index failed: " + r.stderr.decode())
        t_theirs, r = run(["omindex", "--db", their_db, "--url", "/", corpus])
        if r.returncode:
            sys.exit("omindex failed: " + r.stderr.decode())
        s_ours, s_theirs = tree_size(ours_db), tree_size(their_db)

        q_ours, q_theirs = make_queries(corpus)
        # One unmeasured round warms the page cache for both.
        for a, b in zip(q_ours[:10], q_theirs[:10]):
            run([vx, "search", "--limit", "10", ours_db, a])
            run(["quest", "-d", their_db, "-m", "10", b])
        lat_ours, lat_theirs = [], []
        found_ours = found_theirs = 0
        for a, b in zip(q_ours, q_theirs):
            t, r = run([vx, "search", "--limit", "10", ours_db, a])
            if r.returncode not in (0, 1):
                sys.exit(f"vx search failed on {a!r}: {r.stderr.decode()}")
            lat_ours.append(t)
            found_ours += r.returncode == 0
            t, r = run(["quest", "-d", their_db, "-m", "10", b])
            lat_theirs.append(t)
            m = re.search(rb"MSet:\s*(\d+)|estimated matches:\s*(\d+)", r.stdout, re.I)
            found_theirs += bool(re.search(rb"^\d+: \[", r.stdout, re.M))

        def row(name, ours, theirs, unit, fmt="{:.3f}"):
            print(f"{name:<26} {fmt.format(ours):>12} {fmt.format(theirs):>12} {unit:<4} ratio {ours / theirs:.3f}")

        print(f"{'':<26} {'vx':>12} {'Xapian':>12}")
        row("index time", t_ours, t_theirs, "s")
        row("index size", s_ours / 1e6, s_theirs / 1e6, "MB", "{:.1f}")
        row("query latency median", statistics.median(lat_ours) * 1e3, statistics.median(lat_theirs) * 1e3, "ms")
        row("query latency p95", percentile(lat_ours, 0.95) * 1e3, percentile(lat_theirs, 0.95) * 1e3, "ms")
        print(f"queries with matches: vx {found_ours}/100, Xapian {found_theirs}/100")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
