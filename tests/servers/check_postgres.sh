#!/usr/bin/env bash
# PostgreSQL answers psql over TCP with password (SCRAM) authentication, and refuses a wrong one;
# it speaks TLS with a certificate that the test authority signed, and plain text.
set -euo pipefail
for name in VOD_TEST_PG_HOST VOD_TEST_PG_PORT VOD_TEST_PG_USER VOD_TEST_PG_PASSWORD VOD_TEST_PG_DATABASE \
  VOD_TEST_PG_SSL_CA; do
  if [ -z "${!name:-}" ]; then
    echo "FAIL: $name is not set: run the tests through scripts/test.sh, which starts the servers" >&2
    exit 1
  fi
done

export PGCONNECT_TIMEOUT=10
psql_as() {
  PGPASSWORD="$1" psql -X -q -At -v ON_ERROR_STOP=1 -h "$VOD_TEST_PG_HOST" -p "$VOD_TEST_PG_PORT" \
    -U "$VOD_TEST_PG_USER" -d "$VOD_TEST_PG_DATABASE" "${@:2}"
}

got="$(psql_as "$VOD_TEST_PG_PASSWORD" -c "SELECT current_user || '|' || current_database() || '|' ||
  (SELECT rolsuper FROM pg_roles WHERE rolname = current_user) || '|' ||
  current_setting('server_version_num')::int / 10000 || '|' || pg_encoding_to_char(encoding)
  FROM pg_database WHERE datname = current_database()")"
want="$VOD_TEST_PG_USER|$VOD_TEST_PG_DATABASE|true|15|UTF8"
if [ "$got" != "$want" ]; then
  echo "FAIL: expected '$want', got '$got'" >&2
  exit 1
fi

# The connection really used password authentication: a wrong password is refused.
if out="$(psql_as "wrong-$VOD_TEST_PG_PASSWORD" -c "SELECT 1" 2>&1)"; then
  echo "FAIL: a wrong password was accepted" >&2
  exit 1
fi
case "$out" in
  *"password authentication failed"*) ;;
  *) echo "FAIL: unexpected refusal text: $out" >&2; exit 1 ;;
esac

# TLS whose certificate is verified against the test authority, and plain text.
for mode in verify-full disable; do
  got="$(PGSSLMODE=$mode PGSSLROOTCERT="$VOD_TEST_PG_SSL_CA" psql_as "$VOD_TEST_PG_PASSWORD" \
    -c "SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")"
  want=t
  [ "$mode" = disable ] && want=f
  if [ "$got" != "$want" ]; then
    echo "FAIL: sslmode=$mode: expected ssl '$want', got '$got'" >&2
    exit 1
  fi
done

# The user may create databases.
db="vod_servers_check_$$"
psql_as "$VOD_TEST_PG_PASSWORD" -c "CREATE DATABASE $db"
psql_as "$VOD_TEST_PG_PASSWORD" -c "DROP DATABASE $db"
echo "PostgreSQL OK"
