#!/usr/bin/env bash
# Times the companion's merge of a sync tool's copy against "vault-bench unlock"
# on the same store, each as a whole process, in alternating runs; prints the
# medians of wall-clock and CPU (user + system) time and their ratios. The copy
# holds as many entries as the store: all but the last NEW of the store's, byte
# for byte, and NEW entries of its own (imported into a scratch copy of the store,
# so sealed under the same key). Each merge works on a fresh copy of the store
# (the copy is not timed) and appends the NEW entries. With REMOVALS, each merge
# also has a list of removals (Passwords.removed) of that many lines, none of
# them the store's, so that every line of the store is looked up on it. The
# master password comes on standard input.
# Usage: echo 'MasterPass#1' | bench/merge_bench.sh STORE_DIR [RUNS] [NEW] [REMOVALS]
set -euo pipefail
bin=$(cd "$(dirname "${BASH_SOURCE[0]}")/../build/bin" && pwd)
store=$(cd "$1" && pwd)
runs=${2:-11}
new=${3:-1000}
removals=${4:-0}
password=$(mktemp)
scratch=$(mktemp -d)
trap 'rm -rf "$password" "$scratch"' EXIT
head -n 1 > "$password"

entries=$(wc -l < "$store/Passwords")
cp -a "$store" "$scratch/grown"
{
    echo "name,username,password"
    for ((i = 0; i < new; i++)); do echo "other-$i,login-$i@example.org,Pw-$i#$RANDOM$RANDOM"; done
} > "$scratch/new.csv"
"$bin/password-manager-cli" --directory "$scratch/grown" import --format csv "$scratch/new.csv" --password-stdin \
    < "$password" > /dev/null
for ((i = 0; i < removals; i++)); do printf 'removed-%d' "$i" | sha256sum | cut -d' ' -f1; done > "$scratch/removed"
copy="$scratch/Passwords.sync-conflict-20261217-120000-ABCDEFG"
{ head -n $((entries - new)) "$store/Passwords"; tail -n "$new" "$scratch/grown/Passwords"; } > "$copy"

times() { # runs "$@" once and prints its wall-clock and CPU (user + system) time in ms
    local TIMEFORMAT='%3R %3U %3S' measured
    measured=$({ time "$@" < "$password" > /dev/null 2>&1; } 2>&1)
    awk '{ printf "%d %d\n", $1 * 1000 + 0.5, ($2 + $3) * 1000 + 0.5 }' <<< "$measured"
}
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

unlock=() merge=()
for ((i = 0; i < runs; i++)); do
    unlock+=("$(times "$bin/vault-bench" unlock "$store" 1)")
    rm -rf "$scratch/work" && cp -a "$store" "$scratch/work" && cp "$copy" "$scratch/work/"
    ((removals == 0)) || cp "$scratch/removed" "$scratch/work/Passwords.removed"
    sync -f "$scratch/work/Passwords" # the whole file system: no writeback of the copies runs beside the timed ones
    merge+=("$(times "$bin/password-manager-cli" --directory "$scratch/work" merge --password-stdin)")
done
added=$(($(wc -l < "$scratch/work/Passwords") - entries))
((added == new)) || { echo "merge added $added entries, not $new" >&2; exit 1; }
for column in 1 2; do
    label=$([[ $column == 1 ]] && echo wall-clock || echo CPU)
    u=$(printf '%s\n' "${unlock[@]}" | cut -d' ' -f$column | median)
    m=$(printf '%s\n' "${merge[@]}" | cut -d' ' -f$column | median)
    awk -v l="$label" -v u="$u" -v m="$m" -v n="$entries" -v k="$new" \
        -v r="$removals" 'BEGIN { printf "%s: unlock %d ms, merge of %d entries sharing %d, %d removals listed: %d ms (%.2fx)\n",
                              l, u, n, n - k, r, m, m / u }'
done
