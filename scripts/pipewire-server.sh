#!/usr/bin/env bash
# A private PipeWire sound server for the real-audio tests, as Debian 12's desktops run it:
# pipewire, the wireplumber session manager and pipewire-pulse, PipeWire's PulseAudio service,
# which is what our libpulse code talks to there. Meant to be sourced, like sound-server.sh:
#
#   source scripts/pipewire-server.sh
#   trap pipewire_server_stop EXIT
#   pipewire_server_start
#
# It leaves clients in the same world as sound-server.sh does: the same variables, a null sink
# (ondavox_null) as the default sink, a source remapped from that sink's monitor (ondavox_in)
# as the default source, and a silent keep-alive stream; ONDAVOX_SOUND_SERVER_DIR names its
# folder. ONDAVOX_PRIVATE_SOUND_SERVER names this file, which run as a program starts one more
# server of the same kind, for a test that wants to kill one (see the end of the file).
#
# Everything it runs lives in that temporary folder: sockets, configuration, state and logs.
# The daemons get a clean environment and configuration files of our own, read from nowhere
# else, so a desktop's PipeWire, its settings and the session bus are never touched; no sound
# card, camera or Bluetooth device is opened, and no D-Bus session is needed. They run as root
# without any setting for it. As on a desktop, their audio threads ask for real-time priority
# (granted directly to root, as PulseAudio takes it): without it a busy machine makes them miss
# their deadlines, and recordings get gaps. They end with the shell that started them, even
# when it is killed.
#
# Safe under `set -euo pipefail`; pipewire_server_stop may be called any number of times, also
# after a failed or missing start.

source "$(dirname "${BASH_SOURCE[0]}")/stop-processes.sh"

_pipewire_server_dir=""
_pipewire_server_pids=()
_pipewire_server_keepalive_pid=""
_pipewire_server_env=()

_pipewire_server_log() { echo "pipewire-server: $*" >&2; }

# The environment the daemons get, for `env -i`: nothing of the caller's but PATH.
_pipewire_server_environment() {
  local dir="$1"
  _pipewire_server_env=(
    PATH="$PATH" HOME="$dir/home"
    XDG_RUNTIME_DIR="$dir" XDG_CONFIG_HOME="$dir/home/.config"
    XDG_STATE_HOME="$dir/home/.local/state" XDG_DATA_HOME="$dir/home/.local/share"
    XDG_CACHE_HOME="$dir/home/.cache"
    DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-bus"
    WIREPLUMBER_CONFIG_DIR="$dir/wireplumber"
  )
}

# Writes the configuration. pipewire and pipewire-pulse are given their files by absolute path,
# which makes them read those alone (and drop-in folders beside them, which stay empty);
# WIREPLUMBER_CONFIG_DIR makes wireplumber read its folder alone.
_pipewire_server_configure() {
  local dir="$1"
  mkdir -p "$dir/home" "$dir/wireplumber/main.lua.d" "$dir/wireplumber/policy.lua.d"

  # Debian's pipewire.conf without the modules that reach outside: the desktop portal and the
  # X11 bell. The graph runs in periods of 8192 frames (170 ms) instead of a desktop's 1024 or
  # less: on a busy virtual machine, whose processor the host takes away now and then, a short
  # period is missed, and the server puts a period of silence into every stream, whichever
  # client records (pw-record does too). A long one leaves the tests to test our code.
  cat >"$dir/pipewire.conf" <<'EOF'
context.properties = {
    link.max-buffers = 16
    core.daemon = true
    core.name = pipewire-0
    default.clock.quantum = 8192
    default.clock.min-quantum = 8192
    default.clock.max-quantum = 8192
    support.dbus = false
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.* = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-rt
        args = { nice.level = -11 }
        flags = [ ifexists nofail ]
    }
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-profiler }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-spa-device-factory }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-client-device }
    { name = libpipewire-module-access }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
    { name = libpipewire-module-session-manager }
]
context.objects = [
    { factory = spa-node-factory
        args = {
            factory.name = support.node.driver
            node.name = Dummy-Driver
            node.group = pipewire.dummy
            priority.driver = 20000
        }
    }
    { factory = spa-node-factory
        args = {
            factory.name = support.node.driver
            node.name = Freewheel-Driver
            priority.driver = 19000
            node.group = pipewire.freewheel
            node.freewheel = true
        }
    }
]
EOF

  # Debian's pipewire-pulse.conf, listening on a socket of ours.
  cat >"$dir/pipewire-pulse.conf" <<EOF
context.properties = {
    support.dbus = false
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.* = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-rt
        args = { nice.level = -11 }
        flags = [ ifexists nofail ]
    }
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-protocol-pulse }
]
pulse.properties = {
    server.address = [ "unix:$dir/native" ]
}
EOF

  cat >"$dir/wireplumber/wireplumber.conf" <<'EOF'
context.properties = {
    log.level = 2
    wireplumber.script-engine = lua-scripting
    support.dbus = false
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.* = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-rt
        args = { nice.level = -11 }
        flags = [ ifexists nofail ]
    }
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-client-device }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-session-manager }
]
wireplumber.components = [
    { name = libwireplumber-module-lua-scripting, type = module }
    { name = main.lua, type = config/lua }
    { name = policy.lua, type = config/lua }
]
EOF
  # The packaged policy and defaults as they are, the device monitors and the portal (which
  # wants the session bus) switched off before they start.
  local part file
  for part in main policy; do
    for file in /usr/share/wireplumber/"$part".lua.d/*.lua; do
      ln -sf "$file" "$dir/wireplumber/$part.lua.d/"
    done
  done
  cat >"$dir/wireplumber/main.lua.d/51-ondavox-private.lua" <<'EOF'
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
default_access.properties["enable-flatpak-portal"] = false
EOF
}

_pipewire_server_alive() {
  local pid
  for pid in "${_pipewire_server_pids[@]}"; do
    kill -0 "$pid" 2>/dev/null || return 1
  done
}

_pipewire_server_fail() {
  _pipewire_server_log "$1; the daemons' output follows"
  local name
  for name in pipewire wireplumber pipewire-pulse keepalive; do
    [ -s "$_pipewire_server_dir/$name.log" ] || continue
    echo "--- $name" >&2
    cat "$_pipewire_server_dir/$name.log" >&2
  done
  _pipewire_server_stop_daemons
  return 1
}

# Polls a command for up to ten seconds, as long as the daemons live.
_pipewire_server_wait_for() {
  local tries=0
  until "$@" >/dev/null 2>&1; do
    tries=$((tries + 1))
    _pipewire_server_alive && [ "$tries" -lt 100 ] || return 1
    sleep 0.1
  done
}

_pipewire_server_monitor_linked() {
  env -i "${_pipewire_server_env[@]}" pw-link --links |
    grep -q 'input\.ondavox_in:input_FL'
}

# Starts the daemons in a folder and sets up the null sink and its source as the defaults.
# Each daemon is killed when the shell that started it ends, however it ends.
_pipewire_server_launch() {
  local dir="$1"
  _pipewire_server_dir="$dir"
  _pipewire_server_environment "$dir"
  _pipewire_server_configure "$dir" || _pipewire_server_fail "cannot write the configuration" ||
    return 1
  local run=(env -i "${_pipewire_server_env[@]}" setpriv --pdeathsig KILL --)
  # A folder a killed server ran in before still holds its sockets, which would seem to answer.
  rm -f -- "$dir/pipewire-0" "$dir/pipewire-0.lock" "$dir/pipewire-0-manager" \
    "$dir/pipewire-0-manager.lock" "$dir/native" "$dir/native.lock"

  "${run[@]}" pipewire -c "$dir/pipewire.conf" </dev/null >"$dir/pipewire.log" 2>&1 &
  _pipewire_server_pids+=($!)
  _pipewire_server_wait_for test -S "$dir/pipewire-0" ||
    _pipewire_server_fail "pipewire did not come up" || return 1
  "${run[@]}" wireplumber </dev/null >"$dir/wireplumber.log" 2>&1 &
  _pipewire_server_pids+=($!)
  "${run[@]}" pipewire-pulse -c "$dir/pipewire-pulse.conf" \
    </dev/null >"$dir/pipewire-pulse.log" 2>&1 &
  _pipewire_server_pids+=($!)

  local pulse=(env PULSE_SERVER="unix:$dir/native" PULSE_CLIENTCONFIG="$dir/client.conf"
    PULSE_COOKIE="$dir/cookie" pactl)
  printf 'autospawn = no\n' >"$dir/client.conf"
  _pipewire_server_wait_for "${pulse[@]}" info ||
    _pipewire_server_fail "pipewire-pulse did not answer" || return 1
  "${pulse[@]}" load-module module-null-sink sink_name=ondavox_null rate=44100 channels=2 \
    >/dev/null &&
    "${pulse[@]}" load-module module-remap-source source_name=ondavox_in \
      master=ondavox_null.monitor >/dev/null ||
    _pipewire_server_fail "cannot make the null sink and its source" || return 1
  # wireplumber links the remapped source to the monitor on its own time; a recording made
  # before then would hear nothing.
  _pipewire_server_wait_for _pipewire_server_monitor_linked ||
    _pipewire_server_fail "the source was never linked to the null sink's monitor" || return 1
  "${pulse[@]}" set-default-sink ondavox_null && "${pulse[@]}" set-default-source ondavox_in ||
    _pipewire_server_fail "cannot select the null sink and its source" || return 1
}

_pipewire_server_stop_daemons() {
  # The clients first, the graph last.
  local i pids=("$_pipewire_server_keepalive_pid")
  for ((i = ${#_pipewire_server_pids[@]} - 1; i >= 0; i--)); do
    pids+=("${_pipewire_server_pids[i]}")
  done
  stop_processes "${pids[@]}"
  _pipewire_server_keepalive_pid=""
  _pipewire_server_pids=()
}

pipewire_server_start() {
  if [ ${#_pipewire_server_pids[@]} -gt 0 ]; then
    _pipewire_server_log "already running (pids ${_pipewire_server_pids[*]})"
    return 0
  fi
  local dir
  dir="$(mktemp -d "${TMPDIR:-/tmp}/ondavox-pipewire.XXXXXX")" || return 1
  export ONDAVOX_SOUND_SERVER_DIR="$dir"
  _pipewire_server_launch "$dir" || {
    pipewire_server_stop
    return 1
  }

  # The clients' side, as sound-server.sh sets it.
  export XDG_RUNTIME_DIR="$dir"
  export PULSE_RUNTIME_PATH="$dir"
  export PULSE_STATE_PATH="$dir"
  export PULSE_SERVER="unix:$dir/native"
  export PULSE_CLIENTCONFIG="$dir/client.conf"
  export PULSE_COOKIE="$dir/cookie"
  # A test that wants a server of its own, to kill it, gets one of the same kind.
  ONDAVOX_PRIVATE_SOUND_SERVER="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/pipewire-server.sh"
  export ONDAVOX_PRIVATE_SOUND_SERVER

  # Not needed by PipeWire to keep the null sink running, but the tests then meet the same
  # server as with sound-server.sh: one stream is always playing.
  pacat --playback --raw --rate=44100 --channels=2 --format=s16le --latency-msec=20 \
    --client-name=ondavox-keepalive --stream-name=silence </dev/zero >"$dir/keepalive.log" 2>&1 &
  _pipewire_server_keepalive_pid=$!
  sleep 1
  if ! kill -0 "$_pipewire_server_keepalive_pid" 2>/dev/null || ! _pipewire_server_alive; then
    _pipewire_server_fail "the server or its keep-alive stream stopped"
    pipewire_server_stop
    return 1
  fi
  _pipewire_server_log "PipeWire $(pipewire --version | sed -n 's/^Linked with libpipewire //p')" \
    "running in $dir (pids ${_pipewire_server_pids[*]})"
}

pipewire_server_stop() {
  _pipewire_server_stop_daemons
  if [ -n "${ONDAVOX_SOUND_SERVER_DIR:-}" ] && [ -d "$ONDAVOX_SOUND_SERVER_DIR" ]; then
    rm -rf -- "$ONDAVOX_SOUND_SERVER_DIR"
  fi
  unset ONDAVOX_SOUND_SERVER_DIR ONDAVOX_PRIVATE_SOUND_SERVER
  return 0
}

# Run as a program with a folder, it runs a server there in the foreground for a test that
# kills it: the socket is FOLDER/native, FOLDER/ready appears once the null sink and its source
# are the defaults, SIGTERM stops it, and when it is killed the daemons go with it. Run again in
# the same folder, it starts afresh at the same address. The folder stays the caller's.
# Whether it was sourced is asked of bash itself: `bash -c 'source "$0" ...' FILE`, as a test
# sources it, gives $0 the file's own name.
if ! (return 0 2>/dev/null); then
  set -euo pipefail
  if [ $# -ne 1 ] || [ ! -d "$1" ]; then
    echo "usage: $0 FOLDER  (an existing folder of the caller's)" >&2
    exit 2
  fi
  trap '_pipewire_server_stop_daemons; exit 0' TERM INT
  _pipewire_server_launch "$(cd "$1" && pwd)" || exit 1
  touch "$_pipewire_server_dir/ready"
  # Ends when a daemon does, as a server would.
  wait -n "${_pipewire_server_pids[@]}" || true
  _pipewire_server_stop_daemons
  exit 1
fi
