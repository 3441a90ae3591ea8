#!/usr/bin/env bash
# Sets a change and a removal of the middle entry from its entry window
# (entry-window-bench, from the button to the notice) beside the companion's
# edit and remove of the same entry, each as a whole process on a fresh copy of
# the store; prints the medians and the window's ratio to the companion.
# The master password comes on standard input.
# Usage: echo 'MasterPass#1' | bench/entry_window_bench.sh STORE_DIR [RUNS]
set -euo pipefail
bin=$(cd "$(dirname "${BASH_SOURCE[0]}")/../build/bin" && pwd)
store=$(cd "$1" && pwd)
runs=${2:-5}
password=$(mktemp)
scratch=$(mktemp -d)
trap 'rm -rf "$password" "$scratch"' EXIT
head -n 1 > "$password"
entries=$(wc -l < "$store/Passwords")
middle=$((entries / 2 + 1))
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

declare -A companion
for ((i = 0; i < runs; i++)); do
    for change in edit remove; do
        rm -rf "$scratch/copy" && cp -a "$store" "$scratch/copy"
        arguments=(--number $middle)
        [[ $change == edit ]] && arguments+=(--login changed@example.org)
        start=$(date +%s%N)
        "$bin/password-manager-cli" --directory "$scratch/copy" "$change" "${arguments[@]}" --password-stdin \
            < "$password" > /dev/null 2>&1
        companion[$change]+="$((($(date +%s%N) - start) / 1000000)) "
    done
done
window=$("$bin/entry-window-bench" "$store" "$runs" < "$password")
for change in edit remove; do
    ours=$(sed -n "s/^${change}_median_ms=//p" <<< "$window")
    theirs=$(tr ' ' '\n' <<< "${companion[$change]}" | grep . | median)
    awk -v n="$change" -v w="$ours" -v c="$theirs" \
        'BEGIN { printf "%-7s window %.0f ms, companion %d ms (%.2fx)\n", n ":", w, c, w / c }'
done
