#!/usr/bin/env bash
# Builds the Debian package of the programs into build-deb/ and prints its path.
# The same commit gives the same package, byte for byte, whatever the clone's
# path, its files' times, the time zone or the day of the build: every time the
# package records is SOURCE_DATE_EPOCH, by default the last commit's time.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git -C "$repo" log -1 --format=%ct) ||
    { echo "Not a git clone: set SOURCE_DATE_EPOCH to the time the package should carry." >&2; exit 2; }
fi
export SOURCE_DATE_EPOCH
# CPack gives the .deb's own members the modes its files get from the umask.
umask 022
DEPS=run "$repo/scripts/build.sh" package
(cd "$repo" && cpack --preset package > build-deb/cpack.log) || { cat "$repo/build-deb/cpack.log" >&2; exit 1; }
ls "$repo"/build-deb/password-manager_*.deb
