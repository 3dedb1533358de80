#!/usr/bin/env bash
# Runs the keyed store benchmark and its plain-SQLite counterpart back to back,
# on the same machine and the same kind of scratch folder.
#   bench/store/run.sh [build folder]   (default: build)
set -euo pipefail
build="${1:-$(dirname "$0")/../../build}"
"$build/bench/store_keyed_bench" --benchmark_counters_tabular=true
"$build/bench/store_plain_bench" --benchmark_counters_tabular=true
