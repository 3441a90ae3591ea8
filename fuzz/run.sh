#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each in turn, sharing SECONDS in
# total between them, each starting from its own corpus kept in
# fuzz/corpus/<target> (which it does not change). Inputs that crash a target,
# or break one of its properties, are kept in build-fuzz/artifacts/<target>-*;
# the run fails if any target failed.
# Usage: fuzz/run.sh [SECONDS]
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
"$repo/scripts/deps.sh"
(cd "$repo" && cmake --preset fuzz >&2 && cmake --build --preset fuzz >&2)

# target       longest input
targets=(
  "records     4096"
  "key-file    1024"
  "agreement   2048"
  "csv-import   512"
  "breach-list 16384"
)
# Freed memory is held back for 16 MB rather than 256 MB, and new memory is not
# filled: a use after free within one input is still caught, and a run no longer
# spends most of its time faulting in fresh pages.
export ASAN_OPTIONS="quarantine_size_mb=16:max_malloc_fill_size=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
share=$((seconds / ${#targets[@]}))
((share > 0)) || share=1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$repo/build-fuzz/artifacts"
failed=()
for entry in "${targets[@]}"; do
  read -r target maxLength <<< "$entry"
  cp -r "$repo/fuzz/corpus/$target" "$scratch/$target"
  echo "== fuzz-$target for ${share} s" >&2
  "$repo/build-fuzz/bin/fuzz-$target" -max_total_time="$share" -max_len="$maxLength" -print_final_stats=1 \
    -artifact_prefix="$repo/build-fuzz/artifacts/$target-" "$scratch/$target" || failed+=("$target")
done
if ((${#failed[@]})); then
  echo "fuzzing failed: ${failed[*]} (inputs in build-fuzz/artifacts/)" >&2
  exit 1
fi
