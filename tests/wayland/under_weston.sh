#!/usr/bin/env bash
# Runs a command as a native Wayland client of a private, headless weston.
# Usage: under_weston.sh COMMAND [ARGUMENTS...]
# A command that has not ended after DEADLINE seconds (120 unless set) fails,
# with its threads' stacks when gdb is installed, rather than holding the test
# until its time-out says nothing more.
set -euo pipefail
deadline=${DEADLINE:-120}
runtime=$(mktemp -d)
chmod 700 "$runtime"
socket=wayland-test-$$
export XDG_RUNTIME_DIR=$runtime

# Ends a process: SIGTERM, then SIGKILL if it is still there after 5 s.
end() {
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$1" 2>/dev/null; then
    echo "under_weston.sh: $2 did not end on SIGTERM; killed" >&2
    kill -KILL "$1" 2>/dev/null || true
  fi
  wait "$1" 2>/dev/null || true
}

weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --width=1024 --height=768 \
  > "$runtime/weston.log" 2>&1 &
compositor=$!
trap 'end "$compositor" weston; rm -rf "$runtime"' EXIT
for _ in $(seq 100); do [[ -S $runtime/$socket ]] && break; sleep 0.1; done
[[ -S $runtime/$socket ]] || { echo "weston did not start:"; cat "$runtime/weston.log"; exit 1; }

WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland "$@" &
client=$!
for _ in $(seq $((deadline * 10))); do kill -0 "$client" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$client" 2>/dev/null; then
  echo "under_weston.sh: $1 has not ended after ${deadline} s" >&2
  if command -v gdb > /dev/null; then
    gdb -p "$client" -batch -ex 'thread apply all bt' 2>&1 | grep -E '^(Thread|#)' >&2 || true
  fi
  kill -KILL "$client" 2>/dev/null || true
  wait "$client" 2>/dev/null || true
  tail -n 20 "$runtime/weston.log" >&2
  exit 1
fi
status=0
wait "$client" || status=$?
((status == 0)) || tail -n 20 "$runtime/weston.log" >&2
exit "$status"
