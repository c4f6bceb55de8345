#!/usr/bin/env bash
# Installs the Debian 12 packages that the build and the tests need.
# The peers that benchmarks compare against (hashdeep, pff-tools, the Xapian
# tools) are not among them: each benchmark script installs those itself
# with --bench-peers-only.
# Idempotent: packages already installed are skipped, and apt is not touched
# at all when everything is present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libmagic-dev libmagic-mgc file
  libssl-dev
  libxml2-dev libxml2-utils
  # kestro tests read the generated stores' expected facts (JSON)
  nlohmann-json3-dev
  # tools that tests use to make real sample files
  zip unzip gzip bzip2 xz-utils p7zip-full tar sqlite3
  # the index engine's and the parsers' benchmark programs, built with the
  # suite, link the peer library they are compared with
  libxapian-dev
)

if [ "${1:-}" = "--bench-peers-only" ]; then
  packages=(hashdeep pff-tools pst-utils xapian-omega xapian-tools python3)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup-deps: installing ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
