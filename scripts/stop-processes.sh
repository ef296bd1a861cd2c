# stop_processes PID...: ends the shell's own child processes, one after the other, in the
# order given: SIGTERM, and SIGKILL for one that has not gone within five seconds; then reaps
# it. Empty and finished PIDs are passed over. Meant to be sourced by the sound-server scripts.
stop_processes() {
  local pid n
  for pid in "$@"; do
    [ -n "$pid" ] || continue
    kill -TERM "$pid" 2>/dev/null || true
    n=0
    while kill -0 "$pid" 2>/dev/null && [ "$n" -lt 50 ]; do
      sleep 0.1
      n=$((n + 1))
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
