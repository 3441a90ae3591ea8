#!/usr/bin/env bash
# Builds the project and runs every test headless.
# Usage: scripts/test.sh [BUILD_DIR_NAME] [extra cmake arguments...]
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
name=${1:-build}
shift || true
"$repo/scripts/build.sh" "$name" "$@"
export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8
ctest --test-dir "$repo/$name" --output-on-failure -j"$(nproc)"
