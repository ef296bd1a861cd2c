#!/usr/bin/env bash
# Builds the program alone (no tests, no benchmarks), installs it into the program folder dist/,
# puts it in this user's desktop menu, and starts it. ./test.sh builds and runs the rest.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DONDAVOX_BUILD_TESTS=OFF -DONDAVOX_BUILD_BENCH=OFF
cmake --build build -j"$(nproc)"
cmake --install build --prefix dist
scripts/install-desktop-entry dist
exec dist/ondavox
