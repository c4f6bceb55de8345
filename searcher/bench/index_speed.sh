#!/usr/bin/env bash
# Index mode over a real tree of more than 10,000 files against
# `hashdeep -r -c md5` and `find -type f -print0 | xargs -0 md5sum` over the
# same tree (and, for scale, `file -b --mime-type` plus `md5sum`, which do
# the same work as the index), warm cache, best of 3 rounds each, in one
# run; then the peak
# resident memory of index mode over 10,000 and 100,000 generated files.
# Usage: searcher/bench/index_speed.sh [BUILD_DIR] [SOURCE_DIR...]
# The sources (default /usr/share/doc /usr/include /usr/share/man) are
# copied into a scratch tree so the index file is not written into them.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
shift || true
[ -d "$build" ] && build=$(cd "$build" && pwd)  # the memory runs change directory
sources=("$@")
[ ${#sources[@]} -gt 0 ] || sources=(/usr/share/doc /usr/include /usr/share/man)
searcher="$build/bin/searcher"
[ -x "$searcher" ] || { echo "build searcher first: cmake --build $build --target searcher detect" >&2; exit 1; }
command -v hashdeep > /dev/null || "$top/scripts/setup-deps.sh" --bench-peers-only
py=/usr/bin/python3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tree="$scratch/tree"
mkdir -p "$tree"
for s in "${sources[@]}"; do cp -a "$s" "$tree/$(echo "$s" | tr / _)"; done
files=$(find "$tree" -type f | wc -l)
bytes=$(du -sb "$tree" | cut -f1)

rounds=3
best() {
  local bestTime=
  for _ in $(seq "$rounds"); do
    rm -f "$tree/tree.eidx"
    local s e t
    s=$(date +%s.%N); "$@" > /dev/null; e=$(date +%s.%N)
    t=$(awk -v s="$s" -v e="$e" 'BEGIN { print e - s }')
    if [ -z "$bestTime" ] || awk -v a="$t" -v b="$bestTime" 'BEGIN { exit !(a < b) }'; then bestTime=$t; fi
  done
  echo "$bestTime"
}
ours()     { (cd "$build/bin" && ./searcher "/GenerateEIDX=$tree"); }
hashdeep_() { hashdeep -r -c md5 "$tree" 2>/dev/null; }
md5sums()  { find "$tree" -type f -print0 | xargs -0 md5sum 2>/dev/null; }
# The same work as the index (a type and a digest per file) with the tools a
# user would otherwise pick, batched.
typed()    { find "$tree" -type f -print0 | xargs -0 file -b --mime-type 2>/dev/null; md5sums; }

md5sums > /dev/null  # warm the cache
t_ours=$(best ours)
t_hd=$(best hashdeep_)
t_md5=$(best md5sums)
t_typed=$(best typed)
line() { awk -v t="$2" -v label="$1" -v n="$files" 'BEGIN { printf "%-44s %8.3f s %9.0f files/s\n", label, t, n / t }'; }
echo "tree: $files files, $((bytes / 1048576)) MiB (copies of ${sources[*]}); best of $rounds rounds, warm cache"
line "searcher /GenerateEIDX" "$t_ours"
line "hashdeep -r -c md5" "$t_hd"
line "find -type f -print0 | xargs -0 md5sum" "$t_md5"
line "xargs file -b --mime-type, then xargs md5sum" "$t_typed"
awk -v a="$t_ours" -v b="$t_hd" -v c="$t_md5" -v d="$t_typed" 'BEGIN {
  printf "wall time ratio, ours / peer: %.2f against hashdeep, %.2f against xargs md5sum (target <= 1.1), %.2f against file + md5sum\n", a / b, a / c, a / d }'

# Peak resident memory against the number of files.
peak_rss() {
  "$py" - "$@" <<'PY'
import resource, subprocess, sys
subprocess.run(sys.argv[1:], cwd=sys.argv[1].rsplit('/', 1)[0], check=False)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
PY
}
for n in 10000 100000; do
  gen="$scratch/gen$n"
  "$py" - "$gen" "$n" <<'PY'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    d = os.path.join(root, "d%03d" % (i // 1000))
    if i % 1000 == 0:
        os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "f%06d.txt" % i), "w") as f:
        f.write("generated file %d\n" % i)
PY
  kb=$(cd "$build/bin" && peak_rss "$build/bin/searcher" "/GenerateEIDX=$gen")
  echo "peak RSS of index mode over $n generated files: $kb KiB"
  rm -rf "$gen"
done
