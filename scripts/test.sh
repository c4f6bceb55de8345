#!/usr/bin/env bash
# Builds the suite and runs every test: first a plain optimised build, then
# the sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer).
# Warnings are errors here (and so in CI), not in ordinary builds: the suite
# builds without warnings on this system's compiler, and a new one should
# stop a change, not a user's build on another compiler.
# Usage: scripts/test.sh [--quick]   (--quick skips the sanitizer build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup-deps.sh"

jobs=$(nproc)
run_build() {
  local dir=$1; shift
  cmake -S "$top" -B "$dir" -G Ninja -DWERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run_build "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ "${1:-}" != "--quick" ]; then
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_build "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DBUILD_BENCH=OFF
fi
echo "all tests passed"
