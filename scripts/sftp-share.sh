# A private SFTP share on loopback for the benchmarks, meant to be sourced:
#
#   source scripts/sftp-share.sh
#   sftp_share_start SERVED_FOLDER MOUNT_POINT   # sshd on 127.0.0.1, SERVED_FOLDER mounted at
#                                                # MOUNT_POINT with sshfs as the README says
#   sftp_share_stop
#
# Keys and the server's configuration are made for the run in a folder of its own; nothing in
# the home folder is read or written. Needs Debian's openssh-server and sshfs (installed by
# scripts/install-deps --test). sftp_share_start fails, saying why, where they are missing.

_sftp_share_dir=""
_sftp_share_mount=""
_sftp_share_pid=""

sftp_share_start() {
  local served="$1" mount="$2" tool port
  for tool in sshd ssh-keygen sshfs fusermount; do
    if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$tool" ]; then
      echo "sftp-share: $tool is not installed" >&2
      return 1
    fi
  done
  [ -r /dev/fuse ] || { echo "sftp-share: no FUSE (/dev/fuse)" >&2; return 1; }
  _sftp_share_dir="$(mktemp -d "${TMPDIR:-/tmp}/ondavox-sftp.XXXXXX")" || return 1
  ssh-keygen -q -t ed25519 -N '' -f "$_sftp_share_dir/host_key" || return 1
  ssh-keygen -q -t ed25519 -N '' -f "$_sftp_share_dir/user_key" || return 1
  cp "$_sftp_share_dir/user_key.pub" "$_sftp_share_dir/authorized_keys"
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  cat >"$_sftp_share_dir/sshd_config" <<CONFIG
Port $port
ListenAddress 127.0.0.1
HostKey $_sftp_share_dir/host_key
AuthorizedKeysFile $_sftp_share_dir/authorized_keys
PidFile $_sftp_share_dir/sshd.pid
StrictModes no
UsePAM no
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
Subsystem sftp internal-sftp
CONFIG
  mkdir -p /run/sshd
  "$(command -v sshd || echo /usr/sbin/sshd)" -D -e -f "$_sftp_share_dir/sshd_config" \
    2>"$_sftp_share_dir/sshd.log" &
  _sftp_share_pid=$!
  local tries=0
  until (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -lt 50 ] || { echo "sftp-share: sshd did not start" >&2; return 1; }
    sleep 0.1
  done
  mkdir -p "$mount"
  sshfs -p "$port" -o IdentityFile="$_sftp_share_dir/user_key" \
    -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR \
    -o dir_cache=no,attr_timeout=0 "$(id -un)@127.0.0.1:$served" "$mount" || return 1
  _sftp_share_mount="$mount"
}

sftp_share_stop() {
  if [ -n "$_sftp_share_mount" ]; then
    fusermount -u "$_sftp_share_mount" 2>/dev/null || fusermount -uz "$_sftp_share_mount" || true
    _sftp_share_mount=""
  fi
  if [ -n "$_sftp_share_pid" ]; then
    kill -TERM "$_sftp_share_pid" 2>/dev/null || true
    wait "$_sftp_share_pid" 2>/dev/null || true
    _sftp_share_pid=""
  fi
  [ -z "$_sftp_share_dir" ] || rm -rf -- "$_sftp_share_dir"
  _sftp_share_dir=""
}
