#!/usr/bin/env bash
# Builds the program and starts it in the directory this script was called
# from: that is where its files user_agreement, Key and Passwords live.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
DEPS=run TARGETS="password-manager password-manager-cli" "$repo/scripts/build.sh" programs
exec "$repo/build/bin/password-manager"
