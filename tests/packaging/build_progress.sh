#!/usr/bin/env bash
# The build's progress where standard error is no terminal (a log, a pipe): a
# line at each tenth of the steps and one when done, every line of the build in
# the log; "Сборка не нужна." when nothing was to be built.
# Usage: build_progress.sh SCRIPT
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for step in $(seq 1 37); do echo "[$step/37] Building CXX object $step.o"; done | "$script" "$work/log" 2> "$work/shown"
expected=$(for tenth in 1 2 3 4 5 6 7 8 9; do
  step=$(( (tenth * 37 + 9) / 10 ))
  printf '  step %d of 37 (%d%%)\n' "$step" $((tenth * 10))
done; echo "  step 37 of 37, done.")
[[ $(cat "$work/shown") == "$expected" ]] || fail "progress: $(cat "$work/shown")"
[[ $(wc -l < "$work/log") -eq 37 ]] || fail "log: $(wc -l < "$work/log") lines"

printf 'ninja: no work to do.\n' | "$script" "$work/log2" 2> "$work/nothing"
[[ $(cat "$work/nothing") == "Сборка не нужна." ]] || fail "nothing to build: $(cat "$work/nothing")"
echo "build progress: OK"
