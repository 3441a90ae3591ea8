#!/usr/bin/env bash
# Runs a command as a native Wayland client of a private, headless weston.
# Usage: under_weston.sh COMMAND [ARGUMENTS...]
set -euo pipefail
runtime=$(mktemp -d)
chmod 700 "$runtime"
socket=wayland-test-$$
export XDG_RUNTIME_DIR=$runtime
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --width=1024 --height=768 \
  > "$runtime/weston.log" 2>&1 &
compositor=$!
trap 'kill "$compositor" 2>/dev/null || true; wait "$compositor" 2>/dev/null || true; rm -rf "$runtime"' EXIT
for _ in $(seq 100); do [[ -S $runtime/$socket ]] && break; sleep 0.1; done
[[ -S $runtime/$socket ]] || { echo "weston did not start:"; cat "$runtime/weston.log"; exit 1; }
WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland "$@"
