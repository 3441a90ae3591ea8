#!/usr/bin/env bash
# Builds the project and runs every test headless.
# Usage: scripts/test.sh [PRESET] [extra cmake arguments...]   (default or sanitize)
# CTEST_ARGS (environment) adds arguments to ctest, such as "-LE atspi".
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
preset=${1:-default}
shift || true
"$repo/scripts/build.sh" "$preset" "$@"
cd "$repo"
# shellcheck disable=SC2086 # CTEST_ARGS is a list of words
ctest --preset "$preset" -j"$(nproc)" ${CTEST_ARGS:-}
