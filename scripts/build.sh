#!/usr/bin/env bash
# Configures and builds one preset of CMakePresets.json into its build directory
# of the repository, whatever directory it is called from.
# Usage: scripts/build.sh [PRESET] [extra cmake arguments...]
#   PRESET: default (build/, the default), programs (build/ without the tests),
#   sanitize (build-asan/), fuzz (build-fuzz/), package (build-deb/).
# TARGETS (environment, space-separated) builds only those targets.
# PROGRESS=1 shows the build's progress on stderr (scripts/build_progress.sh), its
# whole log only when it fails (the log stays in the build directory's build.log).
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$repo/scripts/deps.sh" "${DEPS:-all}"
preset=${1:-default}
shift || true
cd "$repo" # presets are read from the source directory
targets=()
for target in ${TARGETS:-}; do
  targets+=(--target "$target")
done
if [[ ${PROGRESS:-0} != 1 ]]; then
  cmake --preset "$preset" "$@" >&2
  cmake --build --preset "$preset" "${targets[@]}" >&2
  exit 0
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cmake --preset "$preset" "$@" > "$log" 2>&1; then
  cat "$log" >&2
  echo "Configuring the build failed; its log is above." >&2
  exit 1
fi
status=0
cmake --build --preset "$preset" "${targets[@]}" 2>&1 | "$repo/scripts/build_progress.sh" "$log" || status=1
build_dir=$(sed -n 's/^-- Build files have been written to: //p' "$log" | tail -1)
[[ -n $build_dir ]] && cp "$log" "$build_dir/build.log"
if ((status != 0)); then
  grep -v '^\[[0-9]*/[0-9]*\]' "$log" | tail -60 >&2
  echo "The build failed; the lines above are the end of its log${build_dir:+ ($build_dir/build.log)}." >&2
  exit 1
fi
