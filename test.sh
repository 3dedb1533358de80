#!/usr/bin/env bash
# Installs what is missing, builds the test build (sanitizers on) in build-test/
# and runs every test. ./run.sh builds the suite in build/, so switching
# between the two rebuilds nothing.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVELMAR_SANITIZE=ON -DVELMAR_TESTS=ON -DVELMAR_BENCH=ON
cmake --build build-test -j "$(nproc)"
cd build-test
ctest --output-on-failure -j "$(nproc)" --timeout 300
