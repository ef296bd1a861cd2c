#!/usr/bin/env bash
# Builds Ondavox with its tests and benchmarks and runs every test, the real-audio ones against a
# private PulseAudio server on a null sink that this script starts and always stops again. Ends
# with the list of the tests that were skipped, each with its reason. Arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps --test
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DONDAVOX_BUILD_TESTS=ON -DONDAVOX_BUILD_BENCH=ON
cmake --build build -j"$(nproc)"

source scripts/sound-server.sh
trap sound_server_stop EXIT
sound_server_start

status=0
ctest --test-dir build --output-on-failure -j"$(nproc)" "$@" || status=$?
scripts/skipped-tests build
exit "$status"
