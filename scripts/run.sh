#!/usr/bin/env bash
# Builds the program and starts it in the directory this script was called
# from: that is where its files user_agreement, Key and Passwords live.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
echo "Building password-manager, password-manager-cli and its clipboard helper in $repo/build..." >&2
DEPS=run PROGRESS=1 TARGETS="password-manager password-manager-cli password-manager-clipboard manuals" "$repo/scripts/build.sh" programs
echo "Starting password-manager in $PWD; the companion is $repo/build/bin/password-manager-cli." >&2
exec "$repo/build/bin/password-manager"
