#!/usr/bin/env bash
# Builds the program alone (no tests, no benchmarks), installs it into the program folder dist/,
# puts it in this user's desktop menu, and starts it; it stays in the foreground while the program
# runs. It needs a graphical session. ./test.sh builds and runs the rest.
set -euo pipefail
cd "$(dirname "$0")"

# Ondavox is a desktop program; say so before a build that could not be used here.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: Ondavox needs a graphical session (DISPLAY or WAYLAND_DISPLAY is not set)." >&2
  echo "run.sh: run this from a terminal of your desktop session; ./test.sh needs no display." >&2
  exit 1
fi

scripts/install-deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DONDAVOX_BUILD_TESTS=OFF -DONDAVOX_BUILD_BENCH=OFF
cmake --build build -j"$(nproc)"
cmake --install build --prefix dist
scripts/install-desktop-entry dist
exec dist/ondavox
