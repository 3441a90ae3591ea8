#!/usr/bin/env bash
# Compares the CPU time (user + system) of "vault-bench unlock STORE_DIR 1" with
# that of "unlock-floor STORE_DIR", the least an unlock can do, each as a whole
# process, in alternating runs; prints every run, the medians and their ratio.
# The master password comes on standard input.
# Usage: echo 'MasterPass#1' | bench/unlock_bench.sh STORE_DIR [RUNS]
set -euo pipefail
bin=$(cd "$(dirname "${BASH_SOURCE[0]}")/../build/bin" && pwd)
store=$(cd "$1" && pwd)
runs=${2:-11}
password=$(mktemp)
trap 'rm -f "$password"' EXIT
head -n 1 > "$password"

cpuMilliseconds() { # runs "$@" once and prints its user + system time in ms
    local TIMEFORMAT='%3U %3S' times
    times=$({ time "$@" < "$password" > /dev/null 2>&1; } 2>&1)
    awk '{ printf "%d\n", ($1 + $2) * 1000 + 0.5 }' <<< "$times"
}
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

unlock=()
floor=()
for ((i = 0; i < runs; i++)); do
    unlock+=("$(cpuMilliseconds "$bin/vault-bench" unlock "$store" 1)")
    floor+=("$(cpuMilliseconds "$bin/unlock-floor" "$store")")
done
echo "vault-bench unlock CPU ms: ${unlock[*]}"
echo "unlock-floor CPU ms:       ${floor[*]}"
u=$(printf '%s\n' "${unlock[@]}" | median)
f=$(printf '%s\n' "${floor[@]}" | median)
awk -v u="$u" -v f="$f" 'BEGIN { printf "median: unlock %d ms, floor %d ms, ratio %.2fx\n", u, f, u / f }'
