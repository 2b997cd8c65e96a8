#!/usr/bin/env bash
# The main job, end to end: a "Tables To Collections" session converts every table of a
# PostgreSQL schema into MongoDB collections of the same names, run from the command line.
#
#   bash scripts/demo.sh
#
# On a fresh Debian 12 machine it installs what is missing (scripts/install-deps.sh; skip with
# VOD_SKIP_INSTALL=1), builds the program in build/release (RelWithDebInfo) when it is missing or
# out of date, and, unless servers are given, starts throw-away PostgreSQL and FerretDB servers on
# loopback (scripts/servers.sh), loads the Chinook sample database and converts its tables; the
# servers are stopped at the end.
#
# Servers of your own: VOD_PG_HOST, VOD_PG_PORT, VOD_PG_USER, VOD_PG_PASSWORD, VOD_PG_DATABASE
# (every table of its schema VOD_PG_SCHEMA, default public, is converted), VOD_MONGO_HOST,
# VOD_MONGO_PORT, VOD_MONGO_DATABASE, and, when MongoDB wants a logon, VOD_MONGO_USER,
# VOD_MONGO_PASSWORD (VOD_MONGO_AUTHDB: the database that authenticates the user, default the
# target database).
#
# The session file and the log file stay in demo-output/ of the repository. The script ends with
# the program's exit code.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

BUILD="$ROOT/build/release"
OUT="$ROOT/demo-output"
PYTHON=/usr/bin/python3

say() { printf 'demo: %s\n' "$*" >&2; }

# ---------------------------------------------------------------------------------- set-up
if [ "${VOD_SKIP_INSTALL:-0}" != "1" ]; then
  say "checking the dependencies"
  bash "$ROOT/scripts/install-deps.sh"
fi
if ! command -v go >/dev/null 2>&1 && [ -x /usr/local/go/bin/go ]; then
  export PATH="/usr/local/go/bin:$PATH"
fi

say "building the program in $BUILD"
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" --target vodrelle -j "${VOD_BUILD_JOBS:-2}"
PROGRAM="$BUILD/src/vodrelle"
[ -x "$PROGRAM" ] || { say "the build made no program at $PROGRAM"; exit 1; }

mkdir -p "$OUT"
# Nothing of the demo's output belongs in the repository.
[ -f "$OUT/.gitignore" ] || printf '*\n' >"$OUT/.gitignore"

# ---------------------------------------------------------------------------------- servers
SERVER_DIR=""
cleanup() {
  local rc=$?
  if [ -n "$SERVER_DIR" ]; then
    say "stopping the demo servers"
    bash "$ROOT/scripts/servers.sh" stop "$SERVER_DIR" >/dev/null 2>&1 || true
    rm -rf "$SERVER_DIR"
  fi
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ -n "${VOD_PG_HOST:-}" ]; then
  for v in VOD_PG_PORT VOD_PG_USER VOD_PG_DATABASE VOD_MONGO_HOST VOD_MONGO_PORT VOD_MONGO_DATABASE; do
    [ -n "${!v:-}" ] || { say "$v must be set together with VOD_PG_HOST"; exit 2; }
  done
  export VOD_PG_PASSWORD="${VOD_PG_PASSWORD:-}" VOD_PG_SCHEMA="${VOD_PG_SCHEMA:-public}"
  export VOD_MONGO_USER="${VOD_MONGO_USER:-}" VOD_MONGO_PASSWORD="${VOD_MONGO_PASSWORD:-}"
  export VOD_MONGO_AUTHDB="${VOD_MONGO_AUTHDB:-}"
  say "using your servers: PostgreSQL $VOD_PG_HOST:$VOD_PG_PORT/$VOD_PG_DATABASE (schema $VOD_PG_SCHEMA), MongoDB $VOD_MONGO_HOST:$VOD_MONGO_PORT/$VOD_MONGO_DATABASE"
  OWN_SERVERS=0
else
  SERVER_DIR="$(mktemp -d "${TMPDIR:-/tmp}/vod-demo-servers-XXXXXX")"
  say "starting throw-away PostgreSQL and FerretDB servers"
  bash "$ROOT/scripts/servers.sh" start "$SERVER_DIR"
  # shellcheck disable=SC1091
  source "$SERVER_DIR/env.sh"
  say "loading the Chinook sample database"
  # The script makes the database "chinook" itself and connects to it.
  PGPASSWORD="$VOD_TEST_PG_PASSWORD" PGOPTIONS="-c client_min_messages=warning" psql -X -q -h "$VOD_TEST_PG_HOST" -p "$VOD_TEST_PG_PORT" \
    -U "$VOD_TEST_PG_USER" -d "$VOD_TEST_PG_DATABASE" -v ON_ERROR_STOP=1 \
    -f "$ROOT/tests/data/fixtures/chinook/chinook.sql" >/dev/null
  export VOD_PG_HOST="$VOD_TEST_PG_HOST" VOD_PG_PORT="$VOD_TEST_PG_PORT"
  export VOD_PG_USER="$VOD_TEST_PG_USER" VOD_PG_PASSWORD="$VOD_TEST_PG_PASSWORD"
  export VOD_PG_DATABASE=chinook VOD_PG_SCHEMA=public
  export VOD_MONGO_HOST="$VOD_TEST_MONGO_HOST" VOD_MONGO_PORT="$VOD_TEST_MONGO_PORT"
  export VOD_MONGO_USER="$VOD_TEST_MONGO_USER" VOD_MONGO_PASSWORD="$VOD_TEST_MONGO_PASSWORD"
  export VOD_MONGO_AUTHDB=admin VOD_MONGO_DATABASE=chinook
  OWN_SERVERS=1
fi

SESSION="$OUT/$VOD_PG_DATABASE.ula"
LOG="$OUT/$VOD_PG_DATABASE.log"
rm -f "$LOG"

# ---------------------------------------------------------------------------------- session
# Every table of the schema goes into a collection of its own name ("To Be Created"), emptied
# first ("Replace"); the logon data goes into the session's "SourceDB" and "TargetDB" sections,
# passwords in their stored form, so that no password appears on a command line.
say "writing the session $SESSION"
VOD_DEMO_SESSION="$SESSION" "$PYTHON" - "$ROOT" <<'EOF'
import os
import sys

import psycopg2

sys.path.insert(0, os.path.join(sys.argv[1], "tests", "e2e"))
from scramble import scramble_password

e = os.environ
conn = psycopg2.connect(host=e["VOD_PG_HOST"], port=int(e["VOD_PG_PORT"]), user=e["VOD_PG_USER"],
                        password=e["VOD_PG_PASSWORD"], dbname=e["VOD_PG_DATABASE"],
                        connect_timeout=15)
with conn.cursor() as cur:
    cur.execute("SELECT table_name FROM information_schema.tables WHERE table_schema = %s "
                "AND table_type = 'BASE TABLE' ORDER BY table_name", (e["VOD_PG_SCHEMA"],))
    tables = [name for (name,) in cur.fetchall()]
conn.close()
if not tables:
    sys.exit("demo: the schema %s of %s has no tables" % (e["VOD_PG_SCHEMA"], e["VOD_PG_DATABASE"]))
for name in tables:
    if any(c in name for c in ',|;"\r\n') or name != name.strip():
        sys.exit("demo: the table name %r cannot be written into a session file" % name)


def listed(names):
    # "SelectedItems": names with blanks between double quotes.
    return ",".join('"%s"' % n if " " in n else n for n in names)


convert = [
    ("ConvertType", "TableSetToMongoCollectionSet"), ("SourceType", "TableSet"),
    ("DestType", "MongoCollectionSet"), ("SourceStoreType", ""),
    ("SourceSchema", e["VOD_PG_SCHEMA"]), ("ShowViews", "0"), ("SelectedItems", listed(tables)),
    ("Columns", ""), ("SelectedColumnNames", ""), ("MapColumns", "0"),
    ("SourceTable", tables[0]), ("LoadType", "Replace"), ("IncludeAllSourceItems", "1"),
    ("CollectionMaps", "|".join("-1;%s;To Be Created" % t for t in tables)), ("FieldsMaps", ""),
    ("LoadRowsType", "All"), ("LoadRows", "0"), ("SkipRows", "0"), ("ErrorsToAllow", "0"),
    ("LogFile", ""),
]
source = [
    ("SavePassword", "1"), ("PasswordEncrypted", "1"),
    ("Password", scramble_password(e["VOD_PG_PASSWORD"])), ("UseUnicode", "1"), ("UseSSH", "0"),
    ("DBType", "PostgreSQL"), ("Server", e["VOD_PG_HOST"]), ("Port", e["VOD_PG_PORT"]),
    ("Username", e["VOD_PG_USER"]), ("Database", e["VOD_PG_DATABASE"]),
]
target = [
    ("SavePassword", "1"), ("PasswordEncrypted", "1"),
    ("Password", scramble_password(e["VOD_MONGO_PASSWORD"])), ("DBType", "Mongo"),
    ("Host", e["VOD_MONGO_HOST"]), ("Port", e["VOD_MONGO_PORT"]),
    ("Database", e["VOD_MONGO_DATABASE"]), ("Username", e["VOD_MONGO_USER"]),
]
if e["VOD_MONGO_USER"] and e["VOD_MONGO_AUTHDB"]:
    target.append(("AuthDatabase", e["VOD_MONGO_AUTHDB"]))
lines = [""]
for section, keys in (("Convert", convert), ("SourceDB", source), ("TargetDB", target)):
    lines.append("[%s]" % section)
    lines += ["%s=%s" % kv for kv in keys]
path = e["VOD_DEMO_SESSION"]
if os.path.exists(path):
    os.unlink(path)
fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
with os.fdopen(fd, "w", newline="") as f:
    f.write("\r\n".join(lines) + "\r\n")
print("demo: %d tables of %s.%s: %s" % (len(tables), e["VOD_PG_DATABASE"], e["VOD_PG_SCHEMA"],
                                        ", ".join(tables)), file=sys.stderr)
EOF

# ---------------------------------------------------------------------------------- run
say "running: vodrelle session=$SESSION logfile=$LOG"
set +e
"$PROGRAM" "session=$SESSION" "logfile=$LOG"
RC=$?
set -e

# ---------------------------------------------------------------------------------- summary
"$PYTHON" - "$RC" <<'EOF' || true
import os
import sys

import pymongo
import pymongo.errors

e = os.environ
kwargs = {}
if e["VOD_MONGO_USER"]:
    kwargs = dict(username=e["VOD_MONGO_USER"], password=e["VOD_MONGO_PASSWORD"],
                  authSource=e["VOD_MONGO_AUTHDB"] or e["VOD_MONGO_DATABASE"])
client = pymongo.MongoClient(e["VOD_MONGO_HOST"], int(e["VOD_MONGO_PORT"]),
                             serverSelectionTimeoutMS=15000, **kwargs)
db = client[e["VOD_MONGO_DATABASE"]]
names = sorted(db.list_collection_names())
print()
print("Collections in MongoDB database %s (%s:%s):" % (db.name, e["VOD_MONGO_HOST"],
                                                        e["VOD_MONGO_PORT"]))
total = 0
for name in names:
    try:  # the server's statistics: no need to read every document
        count = int(db.command("collStats", name)["count"])
    except pymongo.errors.OperationFailure:
        count = db[name].count_documents({})
    total += count
    print("  %-24s %8d documents" % (name, count))
print("  %-24s %8d documents in %d collections" % ("total", total, len(names)))
client.close()
EOF

if [ "$RC" -eq 5 ] && [ -f "$LOG" ]; then
  # Exit code 5: every table ran, but the target refused some rows. Nothing is lost: the refused
  # rows are in the rejected-row file named below. (Chinook converts every row.)
  echo
  echo "The run finished, but some rows were refused; the end of its log:"
  tail -n 20 "$LOG" | sed 's/^/  /'
elif [ "$RC" -ne 0 ] && [ -f "$LOG" ]; then
  echo
  echo "The run did not succeed; the end of its log:"
  tail -n 20 "$LOG" | sed 's/^/  /'
fi
echo
echo "Program exit code: $RC"
echo "Session file:      $SESSION"
echo "Log file:          $LOG"
if [ -f "$LOG" ]; then
  # Rows the target refused are kept in rejected-row files, which the log names.
  { grep -o 'Please see the Bad File: .*\.' "$LOG" || true; } |
    sed 's/^Please see the Bad File: \(.*\)\.$/Rejected rows:     \1/' | sort -u
fi
if [ "$OWN_SERVERS" = "1" ]; then
  echo "(The servers were throw-away ones on loopback and stop now; set VOD_PG_* and VOD_MONGO_*"
  echo " to convert into servers of your own.)"
fi
exit "$RC"
