#!/usr/bin/env bash
# sshd answers the OpenSSH client: a command runs with the client key and with the password, and
# "ssh -L" forwards a local port to the PostgreSQL server, where psql answers through it.
set -euo pipefail
for name in VOD_TEST_SSH_HOST VOD_TEST_SSH_PORT VOD_TEST_SSH_USER VOD_TEST_SSH_PASSWORD \
  VOD_TEST_SSH_KEY VOD_TEST_PG_HOST VOD_TEST_PG_PORT VOD_TEST_PG_USER VOD_TEST_PG_PASSWORD \
  VOD_TEST_PG_DATABASE; do
  if [ -z "${!name:-}" ]; then
    echo "FAIL: $name is not set: run the tests through scripts/test.sh, which starts the servers" >&2
    exit 1
  fi
done

work="$(mktemp -d)"
ssh_pid=""
cleanup() {
  if [ -n "$ssh_pid" ]; then kill "$ssh_pid" 2>/dev/null || true; wait "$ssh_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

common=(-F /dev/null -p "$VOD_TEST_SSH_PORT" -o StrictHostKeyChecking=no
  -o "UserKnownHostsFile=$work/known_hosts" -o ConnectTimeout=10 -o LogLevel=ERROR)

# Public key.
got="$(ssh "${common[@]}" -o BatchMode=yes -o IdentitiesOnly=yes -i "$VOD_TEST_SSH_KEY" \
  "$VOD_TEST_SSH_USER@$VOD_TEST_SSH_HOST" 'id -un' </dev/null)"
[ "$got" = "$VOD_TEST_SSH_USER" ] || { echo "FAIL: key login ran as '$got'" >&2; exit 1; }

# Password, typed by an askpass helper.
cat >"$work/askpass" <<'ASK'
#!/bin/sh
printf '%s\n' "$VOD_TEST_SSH_PASSWORD"
ASK
chmod 0700 "$work/askpass"
got="$(SSH_ASKPASS="$work/askpass" SSH_ASKPASS_REQUIRE=force DISPLAY=none \
  ssh "${common[@]}" -o PubkeyAuthentication=no -o PreferredAuthentications=password \
  -o NumberOfPasswordPrompts=1 "$VOD_TEST_SSH_USER@$VOD_TEST_SSH_HOST" 'echo password-ok' </dev/null)"
[ "$got" = "password-ok" ] || { echo "FAIL: password login printed '$got'" >&2; exit 1; }

# A wrong password is refused.
if SSH_ASKPASS="$work/askpass" SSH_ASKPASS_REQUIRE=force DISPLAY=none VOD_TEST_SSH_PASSWORD=wrong \
  ssh "${common[@]}" -o PubkeyAuthentication=no -o PreferredAuthentications=password \
  -o NumberOfPasswordPrompts=1 "$VOD_TEST_SSH_USER@$VOD_TEST_SSH_HOST" true </dev/null 2>/dev/null; then
  echo "FAIL: a wrong password was accepted" >&2
  exit 1
fi

# Port forwarding to PostgreSQL on a free local port.
local_port="$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
ssh "${common[@]}" -o BatchMode=yes -o IdentitiesOnly=yes -i "$VOD_TEST_SSH_KEY" \
  -o ExitOnForwardFailure=yes -N -L "127.0.0.1:$local_port:$VOD_TEST_PG_HOST:$VOD_TEST_PG_PORT" \
  "$VOD_TEST_SSH_USER@$VOD_TEST_SSH_HOST" </dev/null &
ssh_pid=$!
for _ in $(seq 100); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$local_port") 2>/dev/null; then break; fi
  kill -0 "$ssh_pid" 2>/dev/null || { echo "FAIL: ssh -L exited" >&2; exit 1; }
  sleep 0.1
done
got="$(PGPASSWORD="$VOD_TEST_PG_PASSWORD" PGCONNECT_TIMEOUT=10 psql -X -At -h 127.0.0.1 -p "$local_port" \
  -U "$VOD_TEST_PG_USER" -d "$VOD_TEST_PG_DATABASE" -c "SELECT 6 * 7")"
[ "$got" = "42" ] || { echo "FAIL: psql through the tunnel printed '$got'" >&2; exit 1; }
echo "sshd OK"
