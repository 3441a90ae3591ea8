#!/usr/bin/env bash
# Configures and builds one preset of CMakePresets.json into its build directory
# of the repository, whatever directory it is called from.
# Usage: scripts/build.sh [PRESET] [extra cmake arguments...]
#   PRESET: default (build/, the default), programs (build/ without the tests),
#   sanitize (build-asan/), fuzz (build-fuzz/), package (build-deb/).
# TARGETS (environment, space-separated) builds only those targets.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$repo/scripts/deps.sh" "${DEPS:-all}"
preset=${1:-default}
shift || true
cd "$repo" # presets are read from the source directory
cmake --preset "$preset" "$@" >&2
targets=()
for target in ${TARGETS:-}; do
  targets+=(--target "$target")
done
cmake --build --preset "$preset" "${targets[@]}" >&2
