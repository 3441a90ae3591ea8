#!/usr/bin/env bash
# The audit's benchmark, in WORKDIR (which needs room for the lists: 4.7 GB for
# 100 million lines):
# 1. Breach lists of 10^5, 10^6, 10^7 and LINES lines (100 million by default)
#    made by build/bin/breach-list-gen (random hashes, uniform like SHA-1's,
#    sorted bucket by bucket; "HASH:COUNT" and CR LF), and lookups of random
#    hashes in each by build/bin/breach-bench: the time and the reads of the file
#    per lookup, with the page cache warm and cold, beside the reads a binary
#    search would need.
# 2. A store of ENTRIES entries (1000 by default): random passwords, a tenth of
#    them common ones shared between entries; the list of LINES lines holds the
#    common ones and every tenth random one. Timed as whole processes, medians of
#    RUNS alternating runs: the companion's check, audit without a list, and
#    audit --breaches with the list warm; then audit --breaches with the list
#    dropped from the page cache before each run, and its reads of the list
#    counted with strace; then KeePassXC's "analyze --hibp" on the same entries
#    (imported from the companion's export) and the same list, warm.
# The cache of the list alone is dropped, by dd's nocache flag (POSIX_FADV_DONTNEED),
# and fincore shows what is left of it. The lists are deleted at the end unless
# KEEP_LISTS=1.
# Usage: bench/audit_bench.sh WORKDIR [LINES] [ENTRIES] [RUNS]
set -euo pipefail
bin=$(cd "$(dirname "${BASH_SOURCE[0]}")/../build/bin" && pwd)
mkdir -p "$1"
work=$(cd "$1" && pwd)
lines=${2:-100000000}
entries=${3:-1000}
runs=${4:-11}
master='MasterPass#1'
cd "$work"
[[ ${KEEP_LISTS:-0} == 1 ]] || trap 'rm -f "$work"/list-*.txt' EXIT

drop() { # drops the file from the page cache and says how much of it is left there
    sync "$1" # dirty pages stay in the cache until written
    dd if="$1" iflag=nocache count=0 status=none
    echo "  cache of $(basename "$1") after dropping: $(fincore --noheadings --output RES "$1")" >&2
}
milliseconds() { # runs "$@" once, the master password on stdin, and prints its wall-clock time in ms
    local start end
    start=$(date +%s%N)
    "$@" <<< "$master" > /dev/null 2>&1 || true
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
median() { tr ' ' '\n' | grep . | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

echo "== the store: $entries entries" >&2
rm -rf store && mkdir store
"$bin/vault-bench" fill store 0 <<< "$master" > /dev/null
common=(password 123456 qwerty letmein dragon monkey football iloveyou admin welcome)
{
    echo "name,url,username,password"
    head -c $((entries * 16)) /dev/urandom | base64 -w 16 | head -n "$entries" | nl -ba -w1 -s, |
        while IFS=, read -r n random; do
            if ((n % 10 == 0)); then password=${common[n / 10 % ${#common[@]}]}; else password=$random; fi
            echo "site$n,,user$n@example.org,$password"
        done
} > entries.csv
"$bin/password-manager-cli" --directory store import --format csv entries.csv --password-stdin <<< "$master" >&2
tail -n +2 entries.csv | awk -F, 'NR % 10 == 0 || NR % 10 == 1 { print $4 }' | sort -u |
    while IFS= read -r password; do printf '%s' "$password" | sha1sum | cut -c1-40; done > listed-hashes.txt
distinct=$(tail -n +2 entries.csv | cut -d, -f4 | sort -u | wc -l)

echo "== lookups of random hashes, the time and the reads of the file per lookup" >&2
for count in $(printf '%s\n' 100000 1000000 10000000 "$lines" | sort -nu); do
    list=list-$count.txt
    if [[ ! -s $list ]]; then
        if ((count == lines)); then
            "$bin/breach-list-gen" "$list" "$count" listed-hashes.txt > /dev/null
        else
            "$bin/breach-list-gen" "$list" "$count" > /dev/null
        fi
    fi
    cat "$list" > /dev/null
    echo "lines=$count $("$bin/breach-bench" "$list" 20000)"
    drop "$list"
    echo "lines=$count $("$bin/breach-bench" "$list" 2000 --cold)"
done

list=list-$lines.txt
echo "== $entries entries against $lines lines: medians of $runs runs, ms" >&2
declare -A times
cat "$list" > /dev/null
for ((i = 0; i < runs; i++)); do
    times[check]+="$(milliseconds "$bin/password-manager-cli" --directory store check --password-stdin) "
    times[audit]+="$(milliseconds "$bin/password-manager-cli" --directory store audit --password-stdin) "
    times[warm]+="$(milliseconds "$bin/password-manager-cli" --directory store audit --breaches "$list" --password-stdin) "
done
for ((i = 0; i < 3; i++)); do
    drop "$list"
    times[cold]+="$(milliseconds "$bin/password-manager-cli" --directory store audit --breaches "$list" --password-stdin) "
done
check=$(median <<< "${times[check]}")
echo "check: $check ms"
for name in audit warm cold; do
    label="audit"; [[ $name == audit ]] || label="audit --breaches ($name list)"
    ms=$(median <<< "${times[$name]}")
    awk -v n="$label" -v t="$ms" -v c="$check" 'BEGIN { printf "%s: %d ms (%.1fx check)\n", n, t, t / c }'
done
{ "$bin/password-manager-cli" --directory store audit --breaches "$list" --password-stdin <<< "$master" || true; } | tail -n 1

drop "$list"
strace -f -y -e trace=pread64 -o reads.log "$bin/password-manager-cli" --directory store audit --breaches "$list" \
    --password-stdin <<< "$master" > /dev/null || true
reads=$(grep -c "<$work/$list>" reads.log)
awk -v r="$reads" -v d="$distinct" 'BEGIN { printf "reads of the list, cold: %d for %d distinct passwords: %.2f a lookup (2 of them check its ends on opening)\n", r, d, (r - 2) / d }'

echo "== KeePassXC on the same entries and list" >&2
rm -f entries.xml entries.kdbx
"$bin/password-manager-cli" --directory store export --format keepass-xml -o entries.xml --password-stdin <<< "$master" 2> /dev/null
printf 'db\ndb\n' | keepassxc-cli import -q -p entries.xml entries.kdbx 2> /dev/null
cat "$list" > /dev/null
start=$(date +%s%N)
leaked=$(printf 'db\n' | keepassxc-cli analyze -q --hibp "$list" entries.kdbx | grep -c "leaked" || true)
end=$(date +%s%N)
echo "keepassxc-cli analyze --hibp (warm list): $(((end - start) / 1000000)) ms, $leaked entries found leaked"
