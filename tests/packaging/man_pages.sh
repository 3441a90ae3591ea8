#!/usr/bin/env bash
# The manual pages render without a warning, and the companion's page names
# every command, option and exit status its help lists, so the two cannot drift.
# Usage: man_pages.sh PASSWORD_MANAGER_CLI MANUAL_DIR
set -uo pipefail
cli=$1 manuals=$2
failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

for page in "$manuals"/password-manager.1 "$manuals"/password-manager-cli.1; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 > /dev/null)
  [[ -z $warnings ]] || fail "$(basename "$page") renders with warnings: $warnings"
  lexgrog "$page" > /dev/null || fail "$(basename "$page") has no whatis entry"
done

# One long line per paragraph, so that no name is broken at a line's end.
page=$(LC_ALL=C.UTF-8 MANWIDTH=1000 man -E UTF-8 -l "$manuals/password-manager-cli.1" | col -bx)
general=$("$cli" --help)
# A command's name starts its line; a long one leaves its description to the next.
commands=$(sed -n '/^Команды:/,/^$/s/^  \([a-z][a-z-]*\)\( .*\)\{0,1\}$/\1/p' <<< "$general")
[[ -n $commands ]] || fail "no command found in the companion's help"
help=$general
for command in $commands; do
  help+=$'\n'$("$cli" "$command" --help)
  grep -qE "^ +$command( |$)" <<< "$page" || fail "the manual page has no entry for the command $command"
done

options=$(grep -oE '(^|[^[:alnum:]-])--?[a-z][a-z-]*' <<< "$help" | sed 's/^[^-]*//' | sort -u)
for option in $options; do
  grep -qE -- "(^|[^[:alnum:]-])$option([^[:alnum:]-]|$)" <<< "$page" ||
    fail "the manual page does not name the option $option"
done

statuses=$(sed -n '/^Коды выхода:/,/^$/s/^  \([0-9]\+\) .*/\1/p' <<< "$general")
[[ -n $statuses ]] || fail "no exit status found in the companion's help"
section=$(sed -n '/^КОДЫ ВЫХОДА/,/^[^ ]/p' <<< "$page")
for status in $statuses; do
  grep -qE "^ +$status( |$)" <<< "$section" || fail "the manual page does not explain exit status $status"
done

echo "manual pages: $(wc -w <<< "$commands $options $statuses") names checked, $failed failed"
((failed == 0))
