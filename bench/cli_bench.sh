#!/usr/bin/env bash
# Times the companion's check, find (a part of a name, and the empty text that
# finds every entry), export, edit, remove and change-master against
# "vault-bench unlock" on one store, each as a whole process, in alternating runs;
# prints the medians and the ratios to unlock. Edit, remove and change-master work
# on a fresh copy of the store each run (the copy is not timed); edit and remove
# change its middle entry. The same change and removal from the entry window
# (entry-window-bench, from the button to the notice) follow, with their ratios to
# the companion's. The master password comes on standard input.
# Usage: echo 'MasterPass#1' | bench/cli_bench.sh STORE_DIR [RUNS]
set -euo pipefail
bin=$(cd "$(dirname "${BASH_SOURCE[0]}")/../build/bin" && pwd)
store=$(cd "$1" && pwd)
runs=${2:-11}
password=$(mktemp)
scratch=$(mktemp -d)
trap 'rm -rf "$password" "$scratch"' EXIT
head -n 1 > "$password"
# change-master reads the current password, then the new one twice.
changeInput=$scratch/change-input
{ cat "$password"; echo 'Changed#Master1'; echo 'Changed#Master1'; } > "$changeInput"

milliseconds() { # runs "$@" once, $input on its stdin, and prints its wall-clock time in ms
    local start end
    start=$(date +%s%N)
    "$@" < "$input" > /dev/null 2>&1
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

declare -A times
for ((i = 0; i < runs; i++)); do
    input=$password
    times[unlock]+="$(milliseconds "$bin/vault-bench" unlock "$store" 1) "
    times[check]+="$(milliseconds "$bin/password-manager-cli" --directory "$store" check --password-stdin) "
    times[find]+="$(milliseconds "$bin/password-manager-cli" --directory "$store" find service-5 --password-stdin) "
    times[find-all]+="$(milliseconds "$bin/password-manager-cli" --directory "$store" find '' --password-stdin) "
    for format in keepass-xml csv; do
        rm -f "$scratch/export"
        times[$format]+="$(milliseconds "$bin/password-manager-cli" --directory "$store" export --format "$format" \
            -o "$scratch/export" --password-stdin) "
    done
    entries=$(wc -l < "$store/Passwords")
    for change in edit remove change-master; do
        rm -rf "$scratch/copy" && cp -a "$store" "$scratch/copy"
        sync "$scratch/copy/Passwords"
        arguments=() input=$password
        case $change in
            edit) arguments=(--number $(((entries + 1) / 2)) --login changed@example.org) ;;
            remove) arguments=(--number $(((entries + 1) / 2))) ;;
            change-master) input=$changeInput ;;
        esac
        times[$change]+="$(milliseconds "$bin/password-manager-cli" --directory "$scratch/copy" "$change" \
            "${arguments[@]}" --password-stdin) "
    done
done
unlock=$(tr ' ' '\n' <<< "${times[unlock]}" | grep . | median)
echo "vault-bench unlock: ${unlock} ms"
for name in check find find-all keepass-xml csv edit remove change-master; do
    ms=$(tr ' ' '\n' <<< "${times[$name]}" | grep . | median)
    label=$name; [[ $name == *-xml || $name == csv ]] && label="export $name"
    awk -v n="$label" -v t="$ms" -v u="$unlock" 'BEGIN { printf "%-18s %d ms  (%.2fx)\n", n ":", t, t / u }'
done
check=$(tr ' ' '\n' <<< "${times[check]}" | grep . | median)
for name in find find-all; do
    ms=$(tr ' ' '\n' <<< "${times[$name]}" | grep . | median)
    awk -v n="$name" -v t="$ms" -v c="$check" 'BEGIN { printf "%-18s %.2fx check\n", n ":", t / c }'
done
window=$("$bin/entry-window-bench" "$store" "$runs" < "$password")
for change in edit remove; do
    ours=$(sed -n "s/^${change}_median_ms=//p" <<< "$window")
    theirs=$(tr ' ' '\n' <<< "${times[$change]}" | grep . | median)
    awk -v n="window $change" -v w="$ours" -v c="$theirs" 'BEGIN { printf "%-18s %.0f ms  (%.2fx the companion)\n", n ":", w, w / c }'
done
