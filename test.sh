#!/usr/bin/env bash
# Installs what is missing, builds the test build (sanitizers on, sources in
# unity batches) in build-test/, compiles each batched source on its own
# (syntax only) and runs every test. ./run.sh builds the suite in build/, so switching
# between the two rebuilds nothing.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
# The outside sample files: VELMAR_CORPUS_DIR when set, else the build's
# default (see README.md); the tests they feed skip without them.
corpus=()
if [[ -n "${VELMAR_CORPUS_DIR:-}" ]]; then corpus=(-DVELMAR_CORPUS_DIR="$VELMAR_CORPUS_DIR"); fi
cmake -S . -B build-test -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVELMAR_SANITIZE=ON -DVELMAR_TESTS=ON -DVELMAR_BENCH=ON "${corpus[@]}"
# VELMAR_JOBS compile jobs and tests at once (default: one per processor).
jobs="${VELMAR_JOBS:-$(nproc)}"
cmake --build build-test -j "$jobs"
# The build compiles each target's sources in batches, where one source sees
# the includes of those before it: each batched source is compiled once more
# on its own (syntax only, with its batch's flags), so one that lacks an
# include of its own fails here as it would in a build of single sources.
python3 tools/check_sources_alone.py build-test -j "$jobs"
cd build-test
ctest --output-on-failure -j "$jobs" --timeout 300
