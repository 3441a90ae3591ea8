#!/usr/bin/env bash
# Builds the project and runs every test headless.
# Usage: scripts/test.sh [PRESET] [extra cmake arguments...]   (default or sanitize)
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
preset=${1:-default}
shift || true
"$repo/scripts/build.sh" "$preset" "$@"
cd "$repo"
ctest --preset "$preset" -j"$(nproc)"
