#!/usr/bin/env bash
# Builds the fuzz target with clang and runs it for a bounded time, starting
# from the corpus kept in fuzz/corpus (which it does not change). Inputs that
# crash it are kept in build-fuzz/artifacts/.
# Usage: fuzz/run.sh [SECONDS]
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
"$repo/scripts/deps.sh"
(cd "$repo" && cmake --preset fuzz >&2 && cmake --build --preset fuzz >&2)
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$repo"/fuzz/corpus/* "$corpus"/
mkdir -p "$repo/build-fuzz/artifacts"
"$repo/build-fuzz/bin/fuzz-records" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 \
  -artifact_prefix="$repo/build-fuzz/artifacts/" "$corpus"
