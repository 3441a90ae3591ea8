#!/usr/bin/env bash
# Reads a build's output on standard input, keeps all of it in the file LOG, and
# shows its progress on standard error: one line rewritten in place on a
# terminal, else a line at each tenth of the steps, so that a log or a pipe
# shows the build moving; "Сборка не нужна." when nothing was to be built.
# Usage: build_progress.sh LOG
set -uo pipefail
log=$1
shown="" tenth=0 nothing=0
while IFS= read -r line; do
  printf '%s\n' "$line" >> "$log"
  if [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
    step=${BASH_REMATCH[1]} all=${BASH_REMATCH[2]}
    shown="  step $step of $all"
    if [[ -t 2 ]]; then
      printf '\r%s ' "$shown" >&2
    elif ((step * 10 / all > tenth && step < all)); then
      tenth=$((step * 10 / all))
      printf '%s (%d%%)\n' "$shown" $((tenth * 10)) >&2
    fi
  elif [[ $line == "ninja: no work to do." ]]; then
    nothing=1
  fi
done
if [[ -n $shown ]]; then
  if [[ -t 2 ]]; then printf '\r%s, done.\n' "$shown" >&2; else printf '%s, done.\n' "$shown" >&2; fi
elif ((nothing)); then
  printf 'Сборка не нужна.\n' >&2
fi
exit 0
