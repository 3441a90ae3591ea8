#!/usr/bin/env bash
# Builds the Debian package of the programs into build-deb/ and prints its path.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
DEPS=run BUILD_TYPE=Release TARGETS="password-manager password-manager-cli package_changelog" \
  "$repo/scripts/build.sh" build-deb -DCMAKE_INSTALL_PREFIX=/usr
(cd "$repo/build-deb" && cpack -G DEB > cpack.log) || { cat "$repo/build-deb/cpack.log" >&2; exit 1; }
ls "$repo"/build-deb/password-manager_*.deb
