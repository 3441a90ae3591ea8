#!/usr/bin/env bash
# Installs the build into a scratch prefix and runs the installed launchers: the
# program and its companion find themselves wherever the tree is, and both work
# on the same per-user data directory.
# Usage: installed_launchers.sh BUILD_DIR
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'kill "${program:-0}" 2>/dev/null || true; rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/first" > /dev/null
mv "$scratch/first" "$scratch/moved" # a relocated tree must still work

export HOME=$scratch/home XDG_DATA_HOME=
data=$HOME/.local/share/password-manager
mkdir -p "$data"
echo 'MasterPass#1' | "$build/bin/vault-bench" fill "$data" 2 > /dev/null

listed=$(echo 'MasterPass#1' | "$scratch/moved/bin/password-manager-cli" list --password-stdin)
[[ $listed == $'service-0\nservice-1' ]] || { echo "companion listed: $listed"; exit 1; }

# The program starts in the same directory: a first start writes the agreement file there.
QT_QPA_PLATFORM=offscreen "$scratch/moved/bin/password-manager" & program=$!
for _ in $(seq 100); do [[ -f $data/user_agreement ]] && break; sleep 0.1; done
[[ -f $data/user_agreement ]] || { echo "the installed program wrote no agreement file in $data"; exit 1; }
[[ $(stat -c %a "$data") == 700 ]] || { echo "data directory is not private"; exit 1; }
echo "installed launchers: 1 passed, 0 failed"
