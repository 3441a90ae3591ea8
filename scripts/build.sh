#!/usr/bin/env bash
# Configures and builds the project into a build directory of the repository
# (default: build/), whatever directory it is called from.
# Usage: scripts/build.sh [BUILD_DIR_NAME] [extra cmake arguments...]
# TARGETS (environment, space-separated) builds only those targets.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$repo/scripts/deps.sh" "${DEPS:-all}"
name=${1:-build}
shift || true
cmake -S "$repo" -B "$repo/$name" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" >&2
targets=()
for target in ${TARGETS:-}; do
  targets+=(--target "$target")
done
cmake --build "$repo/$name" "${targets[@]}" >&2
