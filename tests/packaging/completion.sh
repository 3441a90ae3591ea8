#!/usr/bin/env bash
# The companion's bash completion: the commands and each command's options, as
# the companion's own command table gives them; formats, and file or directory
# names where one is expected.
# Usage: completion.sh COMPLETION_FILE PRINT_COMMAND_TABLE
set -uo pipefail
source /usr/share/bash-completion/bash_completion
source "$1"
table=$("$2") || { echo "FAIL: the command table could not be printed"; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
mkdir rescued
touch entries.csv

# Completes LINE as bash would (an "=" is a word of its own) and prints the
# sorted candidates on one line.
complete_line() {
  local line=$1
  read -ra COMP_WORDS <<< "${line//=/ = }"
  [[ $line == *' ' || $line == *= ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _password_manager_cli password-manager-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' '
}

sorted() { tr ' ' '\n' <<< "$*" | sed '/^$/d' | sort | paste -sd ' '; }

# line after "password-manager-cli "        expected candidates
cases=()
while read -r name options; do
  case $name in
    :commands)
      commands=$(sorted "$options")
      cases+=("|$commands" "help |$commands") ;;
    :none) cases+=("-|$(sorted "$options")") ;;
    *) cases+=("$name -|$(sorted "$options")") ;;
  esac
done <<< "$table"
cases+=(
  "ex|export"
  "--directory |rescued"
  "--directory=|rescued"
  "--directory rescued li|list"
  "--password-stdin sal|salvage"
  "show --number |"
  "clip --seconds |"
  "clip --login --s|--seconds"
  "edit site --login |"
  "add site login --gen|--generate --generate="
  "edit site --ser|--service"
  "export --format |csv keepass-xml"
  "export --format=|csv keepass-xml"
  "export --format csv -o |entries.csv rescued"
  "import --format |csv"
  "import --format csv |entries.csv rescued"
  "import --format csv entries.csv --s|--skip-invalid"
  "salvage -o |rescued"
  "au|audit"
  "audit --|--breaches --directory --format --help --password-stdin"
  "audit --format |json text"
  "audit --breaches |entries.csv rescued"
  "audit --breaches=|entries.csv rescued"
  "merge --key |entries.csv rescued"
  "merge |entries.csv rescued"
  "merge --d|--directory --dry-run"
  "find |"
)

passed=0 failed=0
for entry in "${cases[@]}"; do
  line="password-manager-cli ${entry%%|*}"
  expected=${entry#*|}
  got=$(complete_line "$line")
  if [[ $got == "$expected" ]]; then
    ((passed++))
  else
    ((failed++))
    echo "FAIL: «$line» completes to «$got», expected «$expected»"
  fi
done
echo "completion: $passed passed, $failed failed"
((failed == 0))
