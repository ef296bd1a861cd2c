# A private PulseAudio server for the real-audio tests, meant to be sourced (by test.sh):
#
#   source scripts/sound-server.sh
#   trap sound_server_stop EXIT
#   sound_server_start
#
# The server lives in a temporary folder of its own, with its socket, state and log there, so
# it never meets a desktop's server or another run's. It has no hardware: a null sink
# (ondavox_null) is the default sink, and a source remapped from that sink's monitor
# (ondavox_in) is the default source, so whatever a test plays into the default sink is what
# the recorder captures. ONDAVOX_SOUND_SERVER_DIR names the folder for tests that want it.
#
# Safe under `set -euo pipefail`; sound_server_stop may be called any number of times, also
# after a failed or missing start.

source "$(dirname "${BASH_SOURCE[0]}")/stop-processes.sh"

_sound_server_pid=""
_sound_server_keepalive_pid=""

_sound_server_log() { echo "sound-server: $*" >&2; }

sound_server_start() {
  if [ -n "$_sound_server_pid" ]; then
    _sound_server_log "already running (pid $_sound_server_pid)"
    return 0
  fi
  local dir
  dir="$(mktemp -d "${TMPDIR:-/tmp}/ondavox-pulse.XXXXXX")" || return 1
  export ONDAVOX_SOUND_SERVER_DIR="$dir"
  export XDG_RUNTIME_DIR="$dir"
  export PULSE_RUNTIME_PATH="$dir"
  export PULSE_STATE_PATH="$dir"
  export PULSE_SERVER="unix:$dir/native"
  # Clients must neither start a server of their own when ours is unreachable (a test that
  # points PULSE_SERVER elsewhere wants the failure) nor write a cookie into the home folder.
  printf 'autospawn = no\nauto-connect-display = no\n' >"$dir/client.conf"
  export PULSE_CLIENTCONFIG="$dir/client.conf"
  export PULSE_COOKIE="$dir/cookie"
  # Over ssh with X forwarding a client takes the sink, source and cookie the desktop's server
  # published on the X root window; the run's clients must see only the private server.
  unset SSH_CONNECTION

  # As root PulseAudio warns that it is meant for a user session, but runs; --system=false
  # keeps it in per-user mode, where the folders above apply. A per-user server claims its
  # names on the session bus, and with a display set and no bus given libdbus launches one
  # for that display, shared by every server started on it: a second server (a test's own)
  # then finds the names taken and exits. So the server gets no display and a bus address
  # where nothing listens; -n loads no default.pa, so nothing is published on an X root
  # window either.
  env -u DISPLAY DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-bus" pulseaudio --daemonize=no -n --exit-idle-time=-1 --use-pid-file=no --disallow-exit \
    --system=false --log-level=info \
    --log-target="file:$dir/log" \
    -L "module-null-sink sink_name=ondavox_null rate=44100 channels=2" \
    -L "module-remap-source source_name=ondavox_in master=ondavox_null.monitor" \
    -L "module-native-protocol-unix auth-anonymous=1 auth-cookie-enabled=0 socket=$dir/native" \
    </dev/null >"$dir/stderr" 2>&1 &
  _sound_server_pid=$!

  # The protocol module is loaded last, so once the server answers all three modules are in.
  local tries=0
  until pactl info >/dev/null 2>&1; do
    tries=$((tries + 1))
    if ! kill -0 "$_sound_server_pid" 2>/dev/null || [ "$tries" -ge 100 ]; then
      _sound_server_log "PulseAudio did not come up; its output and log follow"
      cat "$dir/stderr" "$dir/log" >&2 2>/dev/null || true
      sound_server_stop
      return 1
    fi
    sleep 0.1
  done
  pactl set-default-sink ondavox_null && pactl set-default-source ondavox_in || {
    _sound_server_log "cannot select the null sink and its source"
    sound_server_stop
    return 1
  }

  # An idle null sink renders in blocks of two seconds, so a recording would get its audio in
  # lumps. A silent stream with a short latency keeps it rendering in small steps for the whole
  # run; the tests' own tones are mixed into it.
  pacat --playback --raw --rate=44100 --channels=2 --format=s16le --latency-msec=20 \
    --client-name=ondavox-keepalive --stream-name=silence </dev/zero >"$dir/keepalive.log" 2>&1 &
  _sound_server_keepalive_pid=$!
  sleep 2
  if ! kill -0 "$_sound_server_keepalive_pid" 2>/dev/null; then
    _sound_server_log "the keep-alive stream stopped; its output follows"
    cat "$dir/keepalive.log" >&2 2>/dev/null || true
    sound_server_stop
    return 1
  fi
  _sound_server_log "PulseAudio running in $dir (pid $_sound_server_pid)"
}

sound_server_stop() {
  stop_processes "$_sound_server_keepalive_pid" "$_sound_server_pid"
  _sound_server_keepalive_pid=""
  _sound_server_pid=""
  if [ -n "${ONDAVOX_SOUND_SERVER_DIR:-}" ] && [ -d "$ONDAVOX_SOUND_SERVER_DIR" ]; then
    rm -rf -- "$ONDAVOX_SOUND_SERVER_DIR"
  fi
  unset ONDAVOX_SOUND_SERVER_DIR
  return 0
}
