#!/usr/bin/env bash
# Builds the Debian package, lints it (no error, no warning), checks its
# AppStream metainfo, unpacks it into a scratch root, finds the companion's
# clipboard helper there and starts the programs from there: the program shows
# its first window (the disclaimer, which writes the agreement file before it
# opens) and keeps running.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
deb=$("$repo/scripts/package.sh" | tail -n 1)
lintian --fail-on error,warning "$deb"

scratch=$(mktemp -d)
trap 'kill "${program:-0}" 2>/dev/null || true; rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch/root"

# The metainfo is valid and describes the desktop entry of the same id.
id=org.example.password_manager
appstreamcli validate --no-net --pedantic "$scratch/root/usr/share/metainfo/$id.metainfo.xml"
[[ -f $scratch/root/usr/share/applications/$id.desktop ]] || { echo "no desktop entry $id.desktop"; exit 1; }
export HOME=$scratch/home XDG_DATA_HOME=
"$scratch/root/usr/bin/password-manager-cli" --help > /dev/null
# The companion finds its clipboard helper beside itself.
helper=$scratch/root/usr/libexec/password-manager/password-manager-clipboard
[[ -x $helper ]] || { echo "no clipboard helper at ${helper#"$scratch/root"}"; exit 1; }

QT_QPA_PLATFORM=offscreen "$scratch/root/usr/bin/password-manager" & program=$!
agreement=$HOME/.local/share/password-manager/user_agreement
for _ in $(seq 100); do [[ -f $agreement ]] && break; sleep 0.1; done
[[ -f $agreement ]] || { echo "the packaged program opened no first window"; exit 1; }
sleep 1
kill -0 "$program" || { echo "the packaged program ended by itself"; exit 1; }
echo "Debian package: 1 passed, 0 failed"
