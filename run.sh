#!/usr/bin/env bash
# Installs what is missing, builds the suite into build/ (programs, libraries
# and resources in build/bin/) and starts the main program. The test build is
# build-test/ (./test.sh).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -G Ninja -DVELMAR_SANITIZE=OFF -DVELMAR_TESTS=OFF -DVELMAR_BENCH=OFF
cmake --build build -j "$(nproc)"
if [[ -x build/bin/Velmar ]]; then
  exec build/bin/Velmar "$@"
fi
echo "The main program (Velmar) is not built yet; the libraries and tools are in build/bin/."
exit 0
