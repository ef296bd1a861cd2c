#!/usr/bin/env bash
# Builds Ondavox, installs it into the program folder dist/ and starts it.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
cmake --install build --prefix dist
exec dist/ondavox
