#!/usr/bin/env bash
# Starts and stops the real servers the tests talk to, all on free loopback ports inside one
# folder:
#   - PostgreSQL 15 (initdb cluster, SCRAM password authentication over TCP, TLS with a
#     throw-away certificate authority that env.sh names; plain connections work too);
#   - FerretDB v1.24.2 with SCRAM authentication (SQLite backend) and a user that may create
#     users and databases, authenticating against "admin";
#   - a second FerretDB without authentication;
#   - OpenSSH sshd with throw-away host and client keys, password and public-key logins for the
#     SSH test user and TCP forwarding.
#
# Usage:
#   scripts/servers.sh start <dir>     starts them and writes <dir>/env.sh (source it)
#   scripts/servers.sh postgres <dir>  starts a PostgreSQL alone, the same way, for a test that
#                                      pauses or cuts its own server; <dir>/env.sh names it
#   scripts/servers.sh stop <dir>      stops what start or postgres started; safe to repeat
#
# Variables exported by env.sh: VOD_TEST_PG_{HOST,PORT,USER,PASSWORD,DATABASE,SSL_CA},
# VOD_TEST_MONGO_{HOST,PORT,USER,PASSWORD,NOAUTH_PORT}, VOD_TEST_SSH_{HOST,PORT,USER,PASSWORD,KEY},
# VOD_TEST_JONGO_PORT (the in-memory jongodb server, no authentication, same host).
set -euo pipefail

# The system account that scripts/install-deps.sh creates for the SSH tests, and its password.
SSH_TEST_USER=vodtest
SSH_TEST_PASSWORD='Vod-ssh-test-1'
PG_USER=vodtest
PG_DATABASE=vodtest
MONGO_USER=vodtest
PYTHON=/usr/bin/python3
START_TIMEOUT=60

die() {
  printf 'servers.sh: %s\n' "$*" >&2
  exit 1
}
note() { printf 'servers.sh: %s\n' "$*" >&2; }

usage() { die "usage: $0 start|postgres|stop <dir>"; }

[ $# -eq 2 ] || usage
ACTION=$1
DIR=$2

# Go's default binary folder, also when go is not on PATH.
ferretdb_path() {
  local gopath=""
  if command -v go >/dev/null 2>&1; then
    gopath="$(go env GOPATH)"
  elif [ -x /usr/local/go/bin/go ]; then
    gopath="$(/usr/local/go/bin/go env GOPATH)"
  fi
  [ -n "$gopath" ] || gopath="$HOME/go"
  echo "$gopath/bin/ferretdb"
}

pg_bindir() {
  local dir
  for dir in /usr/lib/postgresql/15/bin /usr/lib/postgresql/*/bin; do
    if [ -x "$dir/initdb" ] && [ -x "$dir/pg_ctl" ]; then
      echo "$dir"
      return 0
    fi
  done
  return 1
}

IS_ROOT=0
[ "$(id -u)" -eq 0 ] && IS_ROOT=1

# PostgreSQL refuses to run as root: then it runs as the postgres system account.
PG_OS_USER=""
if [ "$IS_ROOT" -eq 1 ]; then
  PG_OS_USER=postgres
  id "$PG_OS_USER" >/dev/null 2>&1 || die "the system user $PG_OS_USER is missing (run scripts/install-deps.sh)"
fi
as_pg() {
  if [ -n "$PG_OS_USER" ]; then
    runuser -u "$PG_OS_USER" -- "$@"
  else
    "$@"
  fi
}

# sshd must run as root to check passwords and switch to the test user.
SSHD_PREFIX=()
if [ "$IS_ROOT" -eq 0 ]; then
  if sudo -n true 2>/dev/null; then
    SSHD_PREFIX=(sudo -n)
  fi
fi

# Prints the last lines of a server's log for a failure message.
show_log() {
  local file=$1
  if [ -f "$file" ]; then
    printf -- '----- %s (last 40 lines) -----\n' "$file" >&2
    tail -n 40 "$file" >&2 || true
    printf -- '-----\n' >&2
  fi
}

# N distinct free loopback ports: each is bound to port 0 and kept open until all are picked.
free_ports() {
  "$PYTHON" - "$1" <<'EOF'
import socket, sys
socks = []
for _ in range(int(sys.argv[1])):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind(("127.0.0.1", 0))
    socks.append(s)
print(" ".join(str(s.getsockname()[1]) for s in socks))
for s in socks:
    s.close()
EOF
}

random_secret() { "$PYTHON" -c 'import secrets; print(secrets.token_hex(12))'; }

# Waits until a TCP port on 127.0.0.1 accepts connections, or the process is gone.
wait_port() {
  local port=$1 pid=$2 deadline=$((SECONDS + START_TIMEOUT))
  while [ $SECONDS -lt $deadline ]; do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then return 0; fi
    if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then return 1; fi
    sleep 0.2
  done
  return 1
}

# Waits until a FerretDB instance answers a ping (authenticated when a user is given).
wait_mongo() {
  local port=$1 user=${2:-} password=${3:-}
  VOD_WAIT_USER="$user" VOD_WAIT_PASSWORD="$password" "$PYTHON" - "$port" "$START_TIMEOUT" <<'EOF'
import os, sys, time
import pymongo
port, timeout = int(sys.argv[1]), float(sys.argv[2])
user = os.environ.get("VOD_WAIT_USER") or None
password = os.environ.get("VOD_WAIT_PASSWORD") or None
deadline = time.time() + timeout
last = None
while time.time() < deadline:
    try:
        kwargs = dict(serverSelectionTimeoutMS=2000)
        if user:
            kwargs.update(username=user, password=password, authSource="admin")
        client = pymongo.MongoClient("127.0.0.1", port, **kwargs)
        client.admin.command("ping")
        client.close()
        sys.exit(0)
    except Exception as e:  # not up yet, or the setup user not created yet
        last = e
        time.sleep(0.3)
print("no answer from FerretDB on port %d: %s" % (port, last), file=sys.stderr)
sys.exit(1)
EOF
}

# Waits until sshd sends its identification line.
wait_ssh_banner() {
  local port=$1 deadline=$((SECONDS + START_TIMEOUT)) line
  while [ $SECONDS -lt $deadline ]; do
    line="$( (exec 3<>"/dev/tcp/127.0.0.1/$port" && IFS= read -r -t 5 l <&3 && echo "$l") 2>/dev/null || true)"
    case "$line" in SSH-2.0-*) return 0 ;; esac
    sleep 0.2
  done
  return 1
}

stop_all() {
  local dir=$1 pid bindir
  # FerretDB instances
  for name in mongo-auth mongo-noauth jongo; do
    if [ -f "$dir/$name/pid" ]; then
      pid="$(cat "$dir/$name/pid")"
      if kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null || true
      fi
      rm -f "$dir/$name/pid"
    fi
  done
  # sshd (its own pid file)
  if [ -f "$dir/ssh/sshd.pid" ]; then
    pid="$(cat "$dir/ssh/sshd.pid" 2>/dev/null || true)"
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      "${SSHD_PREFIX[@]}" kill "$pid" 2>/dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
    "${SSHD_PREFIX[@]}" rm -f "$dir/ssh/sshd.pid" 2>/dev/null || true
  fi
  # PostgreSQL
  if [ -f "$dir/pg/data/postmaster.pid" ]; then
    bindir="$(pg_bindir)" || true
    if [ -n "$bindir" ]; then
      as_pg "$bindir/pg_ctl" stop -D "$dir/pg/data" -m fast -w -t 30 >/dev/null 2>&1 || true
    fi
    if [ -f "$dir/pg/data/postmaster.pid" ]; then
      pid="$(head -n 1 "$dir/pg/data/postmaster.pid" 2>/dev/null || true)"
      [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
    fi
  fi
}

fail_start() {
  local what=$1 logfile=$2
  note "$what failed to start"
  show_log "$logfile"
  stop_all "$DIR"
  exit 1
}

# A throw-away certificate authority and a server certificate it signed for localhost and
# 127.0.0.1, for the server's TLS; the authority's key is gone once it has signed.
make_pg_certificates() {
  local tls=$1
  mkdir -p "$tls"
  (
    cd "$tls"
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
      -subj "/CN=Vodrelle test CA" -keyout ca.key -out ca.crt
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
      -subj "/CN=localhost" -keyout server.key -out server.csr
    printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >server.ext
    openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 \
      -extfile server.ext -out server.crt
    rm -f ca.key ca.srl server.csr server.ext
    chmod 0600 server.key
    chmod 0644 ca.crt server.crt
  ) >"$tls/openssl.log" 2>&1
}

start_postgres() {
  local bindir=$1 port=$2 password=$3
  local pg="$DIR/pg"
  mkdir -p "$pg/sock"
  make_pg_certificates "$pg/tls" || fail_start "openssl (test certificates)" "$pg/tls/openssl.log"
  printf '%s\n' "$password" >"$pg/pwfile"
  chmod 0600 "$pg/pwfile"
  [ -z "$PG_OS_USER" ] || chown -R "$PG_OS_USER" "$pg"
  chmod 0700 "$pg"
  if ! as_pg "$bindir/initdb" -D "$pg/data" -U "$PG_USER" --pwfile="$pg/pwfile" \
    -A scram-sha-256 -E UTF8 --locale=C.UTF-8 --no-sync >"$pg/initdb.log" 2>&1; then
    fail_start "initdb" "$pg/initdb.log"
  fi
  rm -f "$pg/pwfile"
  cat >>"$pg/data/postgresql.conf" <<EOF

# test server
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$pg/sock'
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 100
log_min_messages = warning
ssl = on
ssl_cert_file = '$pg/tls/server.crt'
ssl_key_file = '$pg/tls/server.key'
EOF
  if ! as_pg "$bindir/pg_ctl" start -D "$pg/data" -l "$pg/postgres.log" -w -t "$START_TIMEOUT" \
    >"$pg/pg_ctl.log" 2>&1; then
    cat "$pg/pg_ctl.log" >&2 || true
    fail_start "PostgreSQL" "$pg/postgres.log"
  fi
  if ! PGPASSWORD="$password" PGCONNECT_TIMEOUT=10 psql -X -q -h 127.0.0.1 -p "$port" \
    -U "$PG_USER" -d postgres -v ON_ERROR_STOP=1 \
    -c "CREATE DATABASE $PG_DATABASE" >"$pg/setup.log" 2>&1; then
    cat "$pg/setup.log" >&2 || true
    fail_start "PostgreSQL (creating database $PG_DATABASE)" "$pg/postgres.log"
  fi
}

start_ferretdb() {
  local name=$1 port=$2 password=${3:-}
  local home="$DIR/$name" bin
  bin="$(ferretdb_path)"
  [ -x "$bin" ] || die "FerretDB not found at $bin (run scripts/install-deps.sh)"
  mkdir -p "$home/data"
  local args=(
    --handler=sqlite "--sqlite-url=file:$home/data/" "--state-dir=$home"
    "--listen-addr=127.0.0.1:$port" --debug-addr=- --telemetry=disable --log-level=warn
  )
  if [ -n "$password" ]; then
    # The new authentication stores SCRAM users in the backend, so that createUser works.
    args+=(--test-enable-new-auth --setup-database=admin "--setup-username=$MONGO_USER")
  fi
  # The password goes through the environment, not the visible command line.
  FERRETDB_SETUP_PASSWORD="$password" setsid "$bin" "${args[@]}" \
    >"$home/ferretdb.log" 2>&1 </dev/null &
  echo $! >"$home/pid"
}

jongodb_path() {
  echo "${VOD_JONGODB:-/usr/local/lib/vodrelle-test/jongodb/node_modules/@jongodb/memory-server-bin-linux-x64-gnu/bin/jongodb}"
}

# The in-memory jongodb server: a second target that stores what FerretDB refuses.
start_jongodb() {
  local port=$1
  local home="$DIR/jongo" bin
  bin="$(jongodb_path)"
  [ -x "$bin" ] || die "jongodb not found at $bin (run scripts/install-deps.sh)"
  mkdir -p "$home"
  setsid "$bin" --host=127.0.0.1 "--port=$port" >"$home/jongodb.log" 2>&1 </dev/null &
  echo $! >"$home/pid"
}

start_sshd() {
  local port=$1
  local ssh="$DIR/ssh"
  mkdir -p "$ssh"
  chmod 0755 "$ssh"
  ssh-keygen -q -t ed25519 -N '' -C "vod-test-host" -f "$ssh/host_ed25519_key" >/dev/null
  ssh-keygen -q -t ed25519 -N '' -C "vod-test-client" -f "$ssh/client_key" >/dev/null
  chmod 0600 "$ssh/client_key"
  cp "$ssh/client_key.pub" "$ssh/authorized_keys"
  chmod 0644 "$ssh/authorized_keys"
  cat >"$ssh/sshd_config" <<EOF
Port $port
ListenAddress 127.0.0.1
HostKey $ssh/host_ed25519_key
PidFile $ssh/sshd.pid
UsePAM no
PasswordAuthentication yes
PermitEmptyPasswords no
KbdInteractiveAuthentication no
PubkeyAuthentication yes
AuthorizedKeysFile $ssh/authorized_keys
# The folder lives under the world-writable temporary folder, which strict modes refuse.
StrictModes no
AllowUsers $SSH_TEST_USER
PermitRootLogin no
AllowTcpForwarding yes
PermitOpen any
GatewayPorts no
X11Forwarding no
AllowAgentForwarding no
PermitTTY yes
PrintMotd no
UseDNS no
LoginGraceTime 30
MaxStartups 100:30:200
MaxSessions 50
LogLevel VERBOSE
EOF
  # The privilege separation folder that sshd insists on.
  [ -d /run/sshd ] || "${SSHD_PREFIX[@]}" mkdir -p -m 0755 /run/sshd
  if ! "${SSHD_PREFIX[@]}" /usr/sbin/sshd -t -f "$ssh/sshd_config" >"$ssh/sshd.log" 2>&1; then
    fail_start "sshd (configuration check)" "$ssh/sshd.log"
  fi
  if ! "${SSHD_PREFIX[@]}" /usr/sbin/sshd -f "$ssh/sshd_config" -E "$ssh/sshd.log"; then
    fail_start "sshd" "$ssh/sshd.log"
  fi
}

pg_env_lines() {
  printf 'export VOD_TEST_PG_HOST=%q\n' 127.0.0.1
  printf 'export VOD_TEST_PG_PORT=%q\n' "$PG_PORT"
  printf 'export VOD_TEST_PG_USER=%q\n' "$PG_USER"
  printf 'export VOD_TEST_PG_PASSWORD=%q\n' "$PG_PASSWORD"
  printf 'export VOD_TEST_PG_DATABASE=%q\n' "$PG_DATABASE"
  printf 'export VOD_TEST_PG_SSL_CA=%q\n' "$DIR/pg/tls/ca.crt"
}

write_env() {
  local file="$DIR/env.sh" only_pg=${1:-}
  (
    umask 077
    {
      echo "# Test servers started by scripts/servers.sh; source this file."
      pg_env_lines
      if [ -n "$only_pg" ]; then
        # The server's main process, for a test that pauses it.
        printf 'export VOD_TEST_PG_PID=%q\n' "$(head -n 1 "$DIR/pg/data/postmaster.pid")"
      else
        mongo_and_ssh_env_lines
      fi
    } >"$file.tmp"
    mv "$file.tmp" "$file"
  )
}

mongo_and_ssh_env_lines() {
  printf 'export VOD_TEST_MONGO_HOST=%q\n' 127.0.0.1
  printf 'export VOD_TEST_MONGO_PORT=%q\n' "$MONGO_PORT"
  printf 'export VOD_TEST_MONGO_USER=%q\n' "$MONGO_USER"
  printf 'export VOD_TEST_MONGO_PASSWORD=%q\n' "$MONGO_PASSWORD"
  printf 'export VOD_TEST_MONGO_NOAUTH_PORT=%q\n' "$MONGO_NOAUTH_PORT"
  printf 'export VOD_TEST_JONGO_PORT=%q\n' "$JONGO_PORT"
  printf 'export VOD_TEST_SSH_HOST=%q\n' 127.0.0.1
  printf 'export VOD_TEST_SSH_PORT=%q\n' "$SSH_PORT"
  printf 'export VOD_TEST_SSH_USER=%q\n' "$SSH_TEST_USER"
  printf 'export VOD_TEST_SSH_PASSWORD=%q\n' "$SSH_TEST_PASSWORD"
  printf 'export VOD_TEST_SSH_KEY=%q\n' "$DIR/ssh/client_key"
}

# Makes DIR absolute and ready for servers, and prints the PostgreSQL binary folder.
prepare_dir() {
  mkdir -p "$DIR"
  [ ! -e "$DIR/env.sh" ] || die "$DIR/env.sh exists: servers already started there? stop them first"
  # Others (postgres, sshd's unprivileged child) must be able to pass through the folder.
  chmod 0711 "$DIR"
  pg_bindir || die "PostgreSQL server binaries not found under /usr/lib/postgresql (run scripts/install-deps.sh)"
}

do_start() {
  DIR="$(mkdir -p "$DIR" && cd "$DIR" && pwd)"
  local bindir
  bindir="$(prepare_dir)" || exit 1
  if [ "$IS_ROOT" -eq 0 ] && [ "${#SSHD_PREFIX[@]}" -eq 0 ]; then
    die "sshd needs root to check passwords: run as root or with password-less sudo"
  fi
  id "$SSH_TEST_USER" >/dev/null 2>&1 || die "the SSH test user $SSH_TEST_USER is missing (run scripts/install-deps.sh)"

  read -r PG_PORT MONGO_PORT MONGO_NOAUTH_PORT SSH_PORT JONGO_PORT <<<"$(free_ports 5)"
  PG_PASSWORD="$(random_secret)"
  MONGO_PASSWORD="$(random_secret)"

  note "PostgreSQL on 127.0.0.1:$PG_PORT"
  start_postgres "$bindir" "$PG_PORT" "$PG_PASSWORD"

  note "FerretDB (authentication) on 127.0.0.1:$MONGO_PORT, without on 127.0.0.1:$MONGO_NOAUTH_PORT"
  start_ferretdb mongo-auth "$MONGO_PORT" "$MONGO_PASSWORD"
  start_ferretdb mongo-noauth "$MONGO_NOAUTH_PORT"

  note "jongodb (in memory, no authentication) on 127.0.0.1:$JONGO_PORT"
  start_jongodb "$JONGO_PORT"

  note "sshd on 127.0.0.1:$SSH_PORT"
  start_sshd "$SSH_PORT"

  wait_port "$MONGO_PORT" "$(cat "$DIR/mongo-auth/pid")" || fail_start "FerretDB (authentication)" "$DIR/mongo-auth/ferretdb.log"
  wait_mongo "$MONGO_PORT" "$MONGO_USER" "$MONGO_PASSWORD" || fail_start "FerretDB (authentication)" "$DIR/mongo-auth/ferretdb.log"
  wait_port "$MONGO_NOAUTH_PORT" "$(cat "$DIR/mongo-noauth/pid")" || fail_start "FerretDB (no authentication)" "$DIR/mongo-noauth/ferretdb.log"
  wait_mongo "$MONGO_NOAUTH_PORT" || fail_start "FerretDB (no authentication)" "$DIR/mongo-noauth/ferretdb.log"
  wait_port "$JONGO_PORT" "$(cat "$DIR/jongo/pid")" || fail_start "jongodb" "$DIR/jongo/jongodb.log"
  wait_mongo "$JONGO_PORT" || fail_start "jongodb" "$DIR/jongo/jongodb.log"
  wait_ssh_banner "$SSH_PORT" || fail_start "sshd" "$DIR/ssh/sshd.log"

  write_env
  note "all servers answer; variables in $DIR/env.sh"
}

# Only PostgreSQL, for a test that stops, pauses or cuts a server of its own.
do_start_postgres() {
  DIR="$(mkdir -p "$DIR" && cd "$DIR" && pwd)"
  local bindir
  bindir="$(prepare_dir)" || exit 1
  read -r PG_PORT <<<"$(free_ports 1)"
  PG_PASSWORD="$(random_secret)"
  start_postgres "$bindir" "$PG_PORT" "$PG_PASSWORD"
  write_env only-postgres
}

case "$ACTION" in
  start) do_start ;;
  postgres) do_start_postgres ;;
  stop)
    [ -d "$DIR" ] || exit 0
    DIR="$(cd "$DIR" && pwd)"
    stop_all "$DIR"
    rm -f "$DIR/env.sh"
    ;;
  *) usage ;;
esac
