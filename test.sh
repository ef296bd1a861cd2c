#!/usr/bin/env bash
# Builds Ondavox and runs every test, the real-audio ones against a private PulseAudio server
# on a null sink that this script starts and always stops again.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"

source scripts/sound-server.sh
trap sound_server_stop EXIT
sound_server_start

ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
