#!/usr/bin/env bash
# Builds the fuzz target with clang and runs it for a bounded time.
# Usage: fuzz/run.sh [SECONDS]
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
"$repo/scripts/deps.sh"
CC=clang CXX=clang++ cmake -S "$repo" -B "$repo/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPM_FUZZ=ON >&2
cmake --build "$repo/build-fuzz" >&2
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
"$repo/build-fuzz/bin/fuzz-seeds" "$corpus"
"$repo/build-fuzz/bin/fuzz-records" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 "$corpus"
