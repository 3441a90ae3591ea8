#!/usr/bin/env bash
# Builds the Debian package of the checked-out commit twice, from two clones at
# different paths, with different file times, time zones, locales and umasks,
# one after the other, and checks that the two packages are the same bytes.
# Both packages are kept in build-reproducible/ (for diffoscope, say).
# Usage: reproducible.sh [PACKAGE]: PACKAGE, a package of this commit already
# built elsewhere (CI's, in the repository itself), stands for the first build.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Without ccache: a cached object from the first clone would hide whatever of
# its path or time the compiler writes into the second.
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER SOURCE_DATE_EPOCH
export CCACHE_DISABLE=1

commit=$(git -C "$repo" rev-parse HEAD)

# Clones the commit into DIR, sets every file's time to WHEN, and builds the
# package there with the remaining settings; prints the package's path.
build() {
  local dir=$1 when=$2
  shift 2
  git clone -q "$repo" "$dir"
  git -C "$dir" checkout -q "$commit"
  find "$dir" -exec touch -h -d "$when" {} +
  (umask "$1" && TZ=$2 LC_ALL=$3 "$dir/scripts/package.sh" | tail -n 1)
}
if [[ -n ${1:-} ]]; then
  first=$(realpath "$1")
else
  first=$(build "$scratch/first" "2001-02-03 04:05:06" 0022 UTC C.UTF-8)
fi
second=$(build "$scratch/elsewhere/a-much-longer-path/second" now 0002 Asia/Vladivostok C)

kept=$repo/build-reproducible
mkdir -p "$kept"
cp "$first" "$kept/first.deb"
cp "$second" "$kept/second.deb"
cd "$kept"
sha256sum first.deb second.deb
if cmp first.deb second.deb; then
  echo "reproducible package: 1 passed, 0 failed"
else
  diff <(dpkg-deb -c first.deb) <(dpkg-deb -c second.deb) || true
  echo "reproducible package: 0 passed, 1 failed"
  exit 1
fi
