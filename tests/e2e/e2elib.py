"""Support of the end-to-end tests: the real servers, the sample databases, session files, runs of
the program in a throw-away home folder, its log file, and an independent look at what landed in
MongoDB (python3-pymongo) and in PostgreSQL (python3-psycopg2). Nothing here uses the program's
own code."""

import datetime
import decimal
import os
import re
import secrets
import shutil
import signal
import subprocess
import tempfile
import unittest
from pathlib import Path

import psycopg2
import psycopg2.extensions
import pymongo
from bson.int64 import Int64
from bson.objectid import ObjectId

from scramble import scramble_password

REPO = Path(__file__).resolve().parents[2]
FIXTURES = REPO / "tests" / "data" / "fixtures"
CHINOOK_SQL = FIXTURES / "chinook" / "chinook.sql"
NORTHWIND_SQL = FIXTURES / "northwind" / "northwind.sql"

PG_VARS = ["VOD_TEST_PG_HOST", "VOD_TEST_PG_PORT", "VOD_TEST_PG_USER", "VOD_TEST_PG_PASSWORD",
           "VOD_TEST_PG_DATABASE"]
MONGO_VARS = ["VOD_TEST_MONGO_HOST", "VOD_TEST_MONGO_PORT", "VOD_TEST_MONGO_USER",
              "VOD_TEST_MONGO_PASSWORD", "VOD_TEST_MONGO_NOAUTH_PORT"]
SSH_VARS = ["VOD_TEST_SSH_HOST", "VOD_TEST_SSH_PORT", "VOD_TEST_SSH_USER", "VOD_TEST_SSH_PASSWORD",
            "VOD_TEST_SSH_KEY"]

# Rows of the sample databases, as their scripts load them.
CHINOOK_COUNTS = {
    "album": 347, "artist": 275, "customer": 59, "employee": 8, "genre": 25, "invoice": 412,
    "invoice_line": 2240, "media_type": 5, "playlist": 18, "playlist_track": 8715, "track": 3503,
}
NORTHWIND_COUNTS = {
    "categories": 8, "customer_customer_demo": 0, "customer_demographics": 0, "customers": 91,
    "employee_territories": 49, "employees": 9, "order_details": 2155, "orders": 830,
    "products": 77, "region": 4, "shippers": 6, "suppliers": 29, "territories": 53,
    "us_states": 51,
}
INVOICE_YEARS = [2021, 2022, 2023, 2024, 2025]

PROGRAM_TIMEOUT = 300


def require_env(names):
    """The values of the server variables; fails (never skips) when one is missing."""
    missing = [n for n in names if not os.environ.get(n)]
    if missing:
        raise AssertionError(
            ", ".join(missing) + " not set: start the servers with scripts/servers.sh and source "
            "their env.sh, or run the tests through scripts/test.sh")
    return {n: os.environ[n] for n in names}


def program_path():
    path = os.environ.get("VOD_E2E_PROGRAM", "")
    if not path:
        raise AssertionError("VOD_E2E_PROGRAM (the path of the built vodrelle program) is not set")
    if not os.access(path, os.X_OK):
        raise AssertionError("VOD_E2E_PROGRAM=%s is not an executable file" % path)
    return path


def unique_name(prefix):
    return "%s_%d_%s" % (prefix, os.getpid(), secrets.token_hex(3))


# ------------------------------------------------------------------------------------ PostgreSQL

class Postgres:
    """The test PostgreSQL server (or one named by env, a dict of the same variables), reached as
    its superuser."""

    def __init__(self, env=None):
        env = env or require_env(PG_VARS)
        self.host = env["VOD_TEST_PG_HOST"]
        self.port = int(env["VOD_TEST_PG_PORT"])
        self.user = env["VOD_TEST_PG_USER"]
        self.password = env["VOD_TEST_PG_PASSWORD"]
        self.maintenance_db = env["VOD_TEST_PG_DATABASE"]

    def connect(self, database=None, autocommit=True):
        conn = psycopg2.connect(host=self.host, port=self.port, user=self.user,
                                password=self.password, dbname=database or self.maintenance_db,
                                connect_timeout=10)
        conn.autocommit = autocommit
        return conn

    def psql_env(self):
        env = dict(os.environ)
        env.update(PGPASSWORD=self.password, PGCONNECT_TIMEOUT="10", PGHOST=self.host,
                   PGPORT=str(self.port), PGUSER=self.user)
        env.pop("PGOPTIONS", None)
        return env

    def psql(self, database, script_text, search_path=None):
        """Runs a psql script (stops at the first error) and returns its output."""
        env = self.psql_env()
        if search_path:
            env["PGOPTIONS"] = "-c search_path=" + search_path
        proc = subprocess.run(
            ["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", database, "-f", "-"],
            input=script_text.encode("utf-8"), env=env, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, timeout=300)
        if proc.returncode != 0:
            raise AssertionError("psql failed (%d) on %s: %s" % (
                proc.returncode, database, proc.stderr.decode("utf-8", "replace")[-2000:]))
        return proc.stdout.decode("utf-8", "replace")

    def drop_database(self, name):
        conn = self.connect()
        try:
            with conn.cursor() as cur:
                cur.execute('DROP DATABASE IF EXISTS "%s" WITH (FORCE)' % name.replace('"', '""'))
        finally:
            conn.close()

    def query(self, database, sql, params=None):
        conn = self.connect(database)
        try:
            with conn.cursor() as cur:
                cur.execute(sql, params)
                return cur.fetchall() if cur.description else []
        finally:
            conn.close()


class OwnPostgres:
    """A PostgreSQL of one test alone (scripts/servers.sh postgres), for a test that pauses it;
    stopped again by close(), which ends only this server's own processes."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="vod-own-pg-")
        script = REPO / "scripts" / "servers.sh"
        proc = subprocess.run(["bash", str(script), "postgres", self.folder],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        if proc.returncode != 0:
            shutil.rmtree(self.folder, ignore_errors=True)
            raise AssertionError("could not start a PostgreSQL of the test's own:\n"
                                 + proc.stdout.decode("utf-8", "replace")[-3000:])
        env = {}
        for line in (Path(self.folder) / "env.sh").read_text().splitlines():
            m = re.match(r"^export (\w+)=(.*)$", line)
            if m:
                env[m.group(1)] = m.group(2)
        self.pid = int(env["VOD_TEST_PG_PID"])
        self.pg = Postgres(env)

    def processes(self):
        """The server's main process and its children."""
        pids = [self.pid]
        for entry in Path("/proc").iterdir():
            if not entry.name.isdigit():
                continue
            try:
                stat = (entry / "stat").read_text()
            except OSError:
                continue
            fields = stat[stat.rindex(")") + 2:].split()
            if int(fields[1]) == self.pid:
                pids.append(int(entry.name))
        return pids

    def send_signal(self, number):
        for pid in self.processes():
            try:
                os.kill(pid, number)
            except ProcessLookupError:
                pass

    def close(self):
        self.send_signal(signal.SIGCONT)
        subprocess.run(["bash", str(REPO / "scripts" / "servers.sh"), "stop", self.folder],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        shutil.rmtree(self.folder, ignore_errors=True)


def chinook_script_for(database):
    """chinook.sql with its own database (dropped, created, connected to) renamed to database."""
    if not re.fullmatch(r"[a-z_][a-z0-9_]*", database):
        raise ValueError("unexpected database name " + database)
    text = CHINOOK_SQL.read_text(encoding="utf-8")
    rules = [
        (r"(?m)^DROP DATABASE IF EXISTS chinook;", "DROP DATABASE IF EXISTS %s;" % database),
        (r"(?m)^CREATE DATABASE chinook;", "CREATE DATABASE %s;" % database),
        (r"(?m)^\\c chinook;", "\\\\c %s" % database),
    ]
    for pattern, replacement in rules:
        text, count = re.subn(pattern, replacement, text)
        if count != 1:
            raise AssertionError("chinook.sql: expected one line matching %r, found %d"
                                 % (pattern, count))
    return text


# The derived tables that the tests convert, made from the sample data in the schema "e2e":
#   invoice_<year>  one table per year of chinook's invoices (similar tables);
#   types           one column per value kind that the conversion decides on;
#   dups            a column "_id" with repeated values, which MongoDB refuses.
DERIVED_SQL = r"""
CREATE SCHEMA e2e;
{invoice_tables}
CREATE TABLE e2e.types (
    id integer PRIMARY KEY,
    big bigint,
    amount numeric(12,2),
    ratio double precision,
    flag boolean,
    name varchar(40),
    note text,
    created timestamp,
    stamped timestamptz,
    day date,
    doc jsonb,
    tags jsonb,
    plain json,
    qty text
);
INSERT INTO e2e.types
SELECT g,
       9007199254740993 + g * 1000003,
       round((g * 12.25 + 0.5)::numeric, 2),
       g + 0.125 + g / 1000.0,
       g % 3 = 0,
       (ARRAY['Zoë', 'Ørsted, "quoted"', 'plain name', '日本語テキスト', 'O''Brien'])[1 + g % 5] || ' ' || g,
       repeat('note ' || g || ' ', 3) || E'\nsecond line',
       timestamp '2021-03-05 14:03:07' + g * interval '1 day 1 hour 1 second',
       timestamptz '2021-03-05 14:03:07.250+02' + g * interval '7 hours',
       date '2020-02-28' + g,
       jsonb_build_object('n', g, 'big', 5000000000 + g, 'half', g + 0.5, 'ok', g % 2 = 0,
                          'label', 'item ' || g, 'nested', jsonb_build_object('level', 2)),
       jsonb_build_array(g, g * 2, 'x' || g),
       json_build_object('k', 'v' || g),
       'NumberInt(' || (g * 3) || ')'
FROM generate_series(1, 40) g;
-- A row whose optional columns are all NULL.
INSERT INTO e2e.types (id) VALUES (41);

CREATE TABLE e2e.dups ("_id" integer, label text, n integer);
"""

# Rows of e2e.dups that repeat an earlier "_id" and are inserted at these 1-based row positions:
# early, twice in a row, around the ends of a 1,000-row batch, and as the very last row.
DUP_ROWS = [
    (3, 2, 'dup of 2: "quoted", with comma'),
    (4, 2, "dup of 2 again"),
    (1000, 7, "dup at 1000"),
    (1001, 8, "dup at 1001\r\nwith a line break"),
    (2003, 999, "dup at 2003"),
]


def derived_sql():
    invoices = "\n".join(
        "CREATE TABLE e2e.invoice_%d AS SELECT * FROM public.invoice "
        "WHERE extract(year FROM invoice_date) = %d ORDER BY invoice_id;" % (year, year)
        for year in INVOICE_YEARS)
    return DERIVED_SQL.replace("{invoice_tables}", invoices)


def dups_rows():
    """The rows of e2e.dups in table order: (_id, label, n)."""
    rows = [(g, "row %d" % g, g) for g in range(1, 2501 - len(DUP_ROWS))]
    for position, dup_id, label in DUP_ROWS:
        rows.insert(position - 1, (dup_id, label, position))
    assert len(rows) == 2500
    return rows


def load_sample_databases(pg, database):
    """Creates database with chinook (schema public), northwind (schema northwind) and the derived
    tables (schema e2e)."""
    pg.psql(pg.maintenance_db, chinook_script_for(database))
    pg.psql(database, "CREATE SCHEMA northwind;")
    pg.psql(database, NORTHWIND_SQL.read_text(encoding="utf-8"), search_path="northwind")
    pg.psql(database, derived_sql())
    # e2e.dups is filled row by row in a fixed order, so that a plain table scan reads it in order.
    conn = pg.connect(database, autocommit=False)
    with conn.cursor() as cur:
        cur.executemany("INSERT INTO e2e.dups VALUES (%s, %s, %s)", dups_rows())
    conn.commit()
    conn.close()


# -------------------------------------------------------------------------------------- MongoDB

class Mongo:
    """The test FerretDB with authentication (and the one without)."""

    def __init__(self):
        env = require_env(MONGO_VARS)
        self.host = env["VOD_TEST_MONGO_HOST"]
        self.port = int(env["VOD_TEST_MONGO_PORT"])
        self.user = env["VOD_TEST_MONGO_USER"]
        self.password = env["VOD_TEST_MONGO_PASSWORD"]
        self.noauth_port = int(env["VOD_TEST_MONGO_NOAUTH_PORT"])
        self.auth_database = "admin"
        self.client = pymongo.MongoClient(
            self.host, self.port, username=self.user, password=self.password,
            authSource=self.auth_database, serverSelectionTimeoutMS=10000)

    def noauth_client(self):
        return pymongo.MongoClient(self.host, self.noauth_port, serverSelectionTimeoutMS=10000)

    def close(self):
        self.client.close()


def bson_type(value):
    """The BSON type name of a value as pymongo decodes it."""
    if isinstance(value, bool):
        return "bool"
    if isinstance(value, Int64):
        return "int64"
    if isinstance(value, int):
        return "int32"
    if isinstance(value, float):
        return "double"
    if isinstance(value, datetime.datetime):
        return "date"
    if isinstance(value, str):
        return "string"
    if isinstance(value, dict):
        return "object"
    if isinstance(value, list):
        return "array"
    if isinstance(value, ObjectId):
        return "objectId"
    if value is None:
        return "null"
    return type(value).__name__


def to_utc_naive(value):
    if value.tzinfo is not None:
        value = value.astimezone(datetime.timezone.utc).replace(tzinfo=None)
    return value


def truncate_to_ms(value):
    return value.replace(microsecond=value.microsecond // 1000 * 1000)


_PG_TIMESTAMP = re.compile(
    r"^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2}):(\d{2})(\.\d+)?([+-]\d{2}(?::?\d{2})?)?$")


def parse_pg_timestamp(text):
    """A PostgreSQL timestamp or timestamptz text as a naive UTC datetime, or None."""
    m = _PG_TIMESTAMP.match(text)
    if not m:
        return None
    year, month, day, hour, minute, second = (int(g) for g in m.groups()[:6])
    micro = int((m.group(7) or ".0")[1:].ljust(6, "0")[:6])
    value = datetime.datetime(year, month, day, hour, minute, second, micro)
    zone = m.group(8)
    if zone:
        sign = 1 if zone[0] == "+" else -1
        digits = zone[1:].replace(":", "")
        offset = datetime.timedelta(hours=int(digits[:2]), minutes=int(digits[2:4] or 0))
        value -= sign * offset
    return value


def same_value(pg_type, pg_text, value):
    """Whether a stored value carries the value PostgreSQL printed as pg_text (None for NULL).

    NULL is an absent field, an empty text an empty string; bytes arrive as binary data; numbers
    of text columns that a session typed by content may arrive as numbers; dates as the same
    instant."""
    if pg_text is None:
        return value is _ABSENT
    if value is _ABSENT:
        return False
    if pg_type == "bytea":
        return isinstance(value, bytes) and value == bytes.fromhex(pg_text[2:])
    if pg_text == "":
        return value == ""
    kind = bson_type(value)
    if pg_type in ("timestamp without time zone", "timestamp with time zone"):
        return kind == "date" and value == truncate_to_ms(parse_pg_timestamp(pg_text))
    if pg_type in ("json", "jsonb"):
        import json
        return value == json.loads(pg_text)
    if pg_type == "date":
        # A date alone carries no time: kept as its text, or as the date at midnight.
        if kind == "date":
            return value == datetime.datetime.strptime(pg_text, "%Y-%m-%d")
        return value == pg_text
    if kind == "bool":
        return pg_text.lower() in ("true", "false") and value == (pg_text.lower() == "true")
    if kind in ("int32", "int64"):
        try:
            same = decimal.Decimal(pg_text) == value
        except decimal.InvalidOperation:
            return False
        # A number stored from a text column prints as the text did: codes keep leading zeros.
        if pg_type not in ("numeric", "real", "double precision", "integer", "bigint", "smallint"):
            same = same and str(value) == pg_text
        return same
    if kind == "double":
        try:
            expected = float(pg_text)
        except ValueError:
            return False
        return abs(expected - value) <= 1e-9 * max(1.0, abs(expected))
    if kind == "date":
        parsed = parse_pg_timestamp(pg_text)
        return parsed is not None and value == truncate_to_ms(parsed)
    if kind == "string":
        if value == pg_text:
            return True
        if pg_type in ("numeric", "real", "double precision", "integer", "bigint", "smallint"):
            try:
                return decimal.Decimal(value) == decimal.Decimal(pg_text)
            except decimal.InvalidOperation:
                return False
        return False
    return False


class _Absent:
    def __repr__(self):
        return "<absent>"


_ABSENT = _Absent()


def field(document, name):
    return document.get(name, _ABSENT) if name in document else _ABSENT


def pg_rows_as_text(pg, database, schema, table, columns, order_by=None):
    """Rows of a table with every column as PostgreSQL's own text, plus the column types."""
    conn = pg.connect(database)
    try:
        with conn.cursor() as cur:
            cur.execute(
                "SELECT column_name, data_type FROM information_schema.columns "
                "WHERE table_schema = %s AND table_name = %s", (schema, table))
            types = dict(cur.fetchall())
            select = ", ".join('"%s"::text AS c%d' % (c.replace('"', '""'), i)
                               for i, c in enumerate(columns))
            sql = 'SELECT %s FROM "%s"."%s"' % (select, schema.replace('"', '""'),
                                              table.replace('"', '""'))
            if order_by:
                sql += " ORDER BY " + order_by
            cur.execute(sql)
            return types, cur.fetchall()
    finally:
        conn.close()


def pg_text_rows(pg, database, sql):
    """The result of a statement as PostgreSQL prints it: (column names, {name: type},
    [ {name: text or None} ])."""
    conn = pg.connect(database)
    try:
        with conn.cursor() as cur:
            cur.execute("SELECT * FROM (%s) q LIMIT 0" % sql)
            names = [d.name for d in cur.description]
            quoted = ['"%s"' % n.replace('"', '""') for n in names]
            cur.execute("SELECT %s FROM (%s) q" % (
                ", ".join("q.%s::text, pg_typeof(q.%s)::text" % (c, c) for c in quoted), sql))
            types, rows = {}, []
            for record in cur.fetchall():
                row = {}
                for i, name in enumerate(names):
                    row[name] = record[2 * i]
                    types[name] = record[2 * i + 1]
                rows.append(row)
            return names, types, rows
    finally:
        conn.close()


def pg_table_columns(pg, database, schema, table):
    rows = pg.query(database,
                    "SELECT column_name FROM information_schema.columns WHERE table_schema = %s "
                    "AND table_name = %s ORDER BY ordinal_position", (schema, table))
    return [r[0] for r in rows]


def pg_primary_key(pg, database, schema, table):
    rows = pg.query(database,
                    "SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid "
                    "AND a.attnum = ANY(i.indkey) WHERE i.indisprimary AND i.indrelid = "
                    "format('%%I.%%I', %s, %s)::regclass ORDER BY array_position(i.indkey, a.attnum)",
                    (schema, table))
    return [r[0] for r in rows]


def key_text(value):
    """A key value, of a document or as PostgreSQL prints it, in one form: numbers (also number
    texts) as their decimal value, other values as text."""
    if isinstance(value, bool):
        return "true" if value else "false"
    text = str(value)
    try:
        number = decimal.Decimal(text)
    except decimal.InvalidOperation:
        return text
    if not number.is_finite():
        return text
    return str(number.normalize()) if number != number.to_integral() else str(int(number))


# --------------------------------------------------------------------------------- session files

def source_db_section(pg, database, use_ssh=False, ssh=None, password=None):
    """The "SourceDB" keys in the order a saved logon writes them."""
    keys = [
        ("SavePassword", "1"),
        ("PasswordEncrypted", "1"),
        ("Password", scramble_password(pg.password if password is None else password)),
        ("UseUnicode", "1"),
        ("UseSSH", "1" if use_ssh else "0"),
        ("DBType", "PostgreSQL"),
    ]
    if use_ssh:
        keys += [
            ("SSHHost", ssh["VOD_TEST_SSH_HOST"]),
            ("SSHPort", ssh["VOD_TEST_SSH_PORT"]),
            ("SSHUserName", ssh["VOD_TEST_SSH_USER"]),
            ("SSHSavePassword", "1"),
            ("SSHPasswordEncrypted", "1"),
            ("SSHPassword", scramble_password(ssh["VOD_TEST_SSH_PASSWORD"])),
        ]
    keys += [
        ("Server", pg.host),
        ("Port", str(pg.port)),
        ("Username", pg.user),
        ("Database", database),
    ]
    return keys


def target_db_section(mongo, database, password=None, port=None, with_user=True):
    """The "TargetDB" keys; the test user authenticates against "admin"."""
    keys = [
        ("SavePassword", "1"),
        ("PasswordEncrypted", "1"),
        ("Password", scramble_password(mongo.password if password is None else password)
         if with_user else ""),
        ("DBType", "Mongo"),
        ("Host", mongo.host),
        ("Port", str(port or mongo.port)),
        ("Database", database),
        ("Username", mongo.user if with_user else ""),
    ]
    if with_user:
        keys.append(("AuthDatabase", mongo.auth_database))
    return keys


def pg_params(pg, database, password=None):
    return ["postgres_server=" + pg.host, "postgres_port=%d" % pg.port,
            "postgres_database=" + database, "postgres_username=" + pg.user,
            "postgres_password=" + (pg.password if password is None else password)]


def mongo_params(mongo, database, password=None):
    return ["mongo_host=" + mongo.host, "mongo_port=%d" % mongo.port,
            "mongo_database=" + database, "mongo_username=" + mongo.user,
            "mongo_password=" + (mongo.password if password is None else password),
            "mongo_authdb=" + mongo.auth_database]


def write_session(path, convert, source_db=None, target_db=None):
    """Writes a session file as the program saves one: an empty first line, the section
    "Convert", then the logon sections; CR LF line ends; owner-only, as it may hold passwords."""
    lines = ["", "[Convert]"] + ["%s=%s" % kv for kv in convert]
    for name, keys in (("SourceDB", source_db), ("TargetDB", target_db)):
        if keys is not None:
            lines.append("[%s]" % name)
            lines += ["%s=%s" % kv for kv in keys]
    data = ("\r\n".join(lines) + "\r\n").encode("utf-8")
    fd = os.open(str(path), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "wb") as f:
        f.write(data)
    return Path(path)


def table_session(schema, table, collection, load_type="Append", columns=None, dest_fields=None,
                  rows=("All", 0, 0), errors_to_allow=0, log_file=""):
    """The "Convert" keys of a one-table session. columns: the chosen source columns (1-based
    positions and names) or None for all columns under their own names."""
    keys = [("ConvertType", "TableToMongoCollection"), ("SourceType", "Table"),
            ("DestType", "MongoCollection"), ("SourceStoreType", "")]
    keys += _column_keys(columns)
    keys += [("SourceSchema", schema), ("ShowViews", "0"), ("SourceTable", table),
             ("Collection", collection), ("LoadType", load_type),
             ("DestFields", "|".join(dest_fields or []))]
    keys += _tail_keys(rows, errors_to_allow, log_file)
    return keys


def query_session(sql, collection, load_type="Append", columns=None, dest_fields=None,
                  rows=("All", 0, 0), errors_to_allow=0, log_file=""):
    keys = [("ConvertType", "QueryToMongoCollection"), ("SourceType", "Query"),
            ("DestType", "MongoCollection"), ("SourceStoreType", "")]
    keys += _column_keys(columns)
    keys += [("Sql", sql.replace("\r\n", "\n").replace("\n", "{<br>}")),
             ("Collection", collection), ("LoadType", load_type),
             ("DestFields", "|".join(dest_fields or []))]
    keys += _tail_keys(rows, errors_to_allow, log_file)
    return keys


def similar_tables_session(schema, tables, collection, load_type="Append", rows=("All", 0, 0),
                           errors_to_allow=0, log_file="", columns=None, dest_fields=None):
    """Several similar tables into one collection; columns (1-based positions and names) and
    dest_fields map the first table's columns, None means all columns under their own names."""
    keys = [("ConvertType", "TableSetToMongoCollection"), ("SourceType", "TableSet"),
            ("DestType", "MongoCollection"), ("SourceStoreType", ""),
            ("SourceSchema", schema), ("ShowViews", "0"), ("SelectedItems", ",".join(tables))]
    keys += _column_keys(columns)
    keys += [("SourceTable", tables[0]), ("Collection", collection), ("LoadType", load_type),
             ("DestFields", "|".join(dest_fields or []))]
    keys += _tail_keys(rows, errors_to_allow, log_file)
    return keys


def tables_to_collections_session(schema, maps, load_type="Replace", rows=("All", 0, 0),
                                  errors_to_allow=0, log_file=""):
    """Tables of a schema into as many collections. maps: (included, table, collection), the
    collection "To Be Created" for one named like the table."""
    included = [table for flag, table, _ in maps if flag]
    keys = [("ConvertType", "TableSetToMongoCollectionSet"), ("SourceType", "TableSet"),
            ("DestType", "MongoCollectionSet"), ("SourceStoreType", ""),
            ("SourceSchema", schema), ("ShowViews", "0"), ("SelectedItems", ",".join(included))]
    keys += _column_keys(None)
    keys += [("SourceTable", included[0]), ("LoadType", load_type),
             ("IncludeAllSourceItems", "1"),
             ("CollectionMaps", "|".join("%s;%s;%s" % ("-1" if flag else "0", table, coll)
                                         for flag, table, coll in maps)),
             ("FieldsMaps", "")]
    keys += _tail_keys(rows, errors_to_allow, log_file)
    return keys


def _column_keys(columns):
    if not columns:
        return [("Columns", ""), ("SelectedColumnNames", ""), ("MapColumns", "0")]
    return [("Columns", "|".join(str(p) for p, _ in columns)),
            ("SelectedColumnNames", "|".join(n for _, n in columns)), ("MapColumns", "1")]


def _tail_keys(rows, errors_to_allow, log_file):
    kind, load_rows, skip_rows = rows
    return [("LoadRowsType", kind), ("LoadRows", str(load_rows)), ("SkipRows", str(skip_rows)),
            ("ErrorsToAllow", str(errors_to_allow)), ("LogFile", log_file)]


# --------------------------------------------------------------------------------- program runs

class Run:
    """One finished run of the program."""

    def __init__(self, args, returncode, stdout, stderr, log_path, home):
        self.args = args
        self.returncode = returncode
        self.stdout = stdout
        self.stderr = stderr
        self.log_path = log_path
        self.home = home

    @property
    def log_text(self):
        if self.log_path is None or not self.log_path.exists():
            return None
        return self.log_path.read_bytes().decode("utf-8", "replace")

    @property
    def log(self):
        text = self.log_text
        if text is None:
            raise AssertionError("the run wrote no log file %s\n%s" % (self.log_path,
                                                                       self.describe()))
        return parse_log(text)

    def describe(self):
        text = self.log_text
        return "command: %s\nexit code: %s\n--- stdout\n%s\n--- stderr\n%s\n--- log\n%s" % (
            " ".join(mask_args(self.args)), self.returncode, self.stdout[-4000:],
            self.stderr[-4000:], "(none)" if text is None else text[-6000:])


class Started:
    """A run of the program that has not ended yet."""

    def __init__(self, proc, args, log_path, home):
        self.proc = proc
        self.args = args
        self.log_path = log_path
        self.home = home

    def finish(self, timeout=PROGRAM_TIMEOUT):
        try:
            stdout, stderr = self.proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            stdout, stderr = self.proc.communicate()
            raise AssertionError("the program did not end within %d s: %s" % (
                timeout, " ".join(mask_args(self.args))))
        return Run(self.args, self.proc.returncode, stdout.decode("utf-8", "replace"),
                   stderr.decode("utf-8", "replace"), self.log_path, self.home)


def mask_args(args):
    return [re.sub(r"(?i)^([a-z_]*password)=.*$", r"\1=****", a) for a in args]


class Home:
    """A throw-away home folder for runs of the program: HOME, the settings folder
    ($XDG_CONFIG_HOME/Vodrelle) and the documents folder (rejected-row files in Vodrelle/)."""

    def __init__(self, root):
        self.root = Path(root)
        self.config = self.root / "config"
        self.documents = self.root / "Documents"
        for d in (self.config, self.documents, self.root / "data", self.root / "cache"):
            d.mkdir(parents=True, exist_ok=True)

    @property
    def app_config(self):
        return self.config / "Vodrelle"

    @property
    def rejected_folder(self):
        return self.documents / "Vodrelle"

    def write_config_ini(self, text):
        self.app_config.mkdir(parents=True, exist_ok=True)
        (self.app_config / "config.ini").write_bytes(text.replace("\n", "\r\n").encode("utf-8"))

    def trust_ssh_host(self, ssh):
        """Puts the sshd's host key into the program's known-hosts file, as a user who accepted
        it once would have it (ssh-keyscan reads it from the server)."""
        proc = subprocess.run(
            ["ssh-keyscan", "-p", ssh["VOD_TEST_SSH_PORT"], "-t", "ed25519",
             ssh["VOD_TEST_SSH_HOST"]],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        lines = [l for l in proc.stdout.decode().splitlines() if l and not l.startswith("#")]
        if proc.returncode != 0 or not lines:
            raise AssertionError("ssh-keyscan found no host key: " + proc.stderr.decode())
        self.app_config.mkdir(parents=True, exist_ok=True)
        (self.app_config / "ssh_known_hosts").write_text("\n".join(lines) + "\n")

    def env(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env.update(HOME=str(self.root), XDG_CONFIG_HOME=str(self.config),
                   XDG_DOCUMENTS_DIR=str(self.documents), XDG_DATA_HOME=str(self.root / "data"),
                   XDG_CACHE_HOME=str(self.root / "cache"), LC_ALL="C.UTF-8", LANG="C.UTF-8")
        return env

    def run(self, args, log_name="run.log", cwd=None, with_log=True, program=None, env=None):
        """Runs the program (or another copy of it) with args (plus logfile= unless with_log is
        False); env adds to or (with value None) removes from the environment."""
        return self.start(args, log_name, cwd, with_log, program, env).finish()

    def start(self, args, log_name="run.log", cwd=None, with_log=True, program=None, env=None):
        """Starts the program like run() and returns at once; finish() waits for it."""
        log_path = self.root / log_name if with_log else None
        if log_path is not None and log_path.exists():
            log_path.unlink()
        full = list(args) + (["logfile=" + str(log_path)] if with_log else [])
        run_env = self.env()
        for name, value in (env or {}).items():
            if value is None:
                run_env.pop(name, None)
            else:
                run_env[name] = value
        proc = subprocess.Popen([program or program_path()] + full, env=run_env,
                                cwd=str(cwd or self.root),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        return Started(proc, full, log_path, self)


# ------------------------------------------------------------------------------------ log files

LOG_STAMP = re.compile(r"^\[(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3})\] (.*)$", re.S)
COUNT_LINE = re.compile(
    r"^(\d+) records    Elapsed: \d{2}:\d{2}:\d{2}\.\d{3}(?:\.  (\d+) rows can not convert\.)?$")


class LogEntry:
    def __init__(self, stamp, text):
        self.stamp = stamp
        self.text = text  # continuation lines joined with CR LF

    @property
    def level(self):
        m = re.match(r"^\[(debug|info|warn|error|fatal)\]\t", self.text)
        return m.group(1) if m else None

    @property
    def message(self):
        return re.sub(r"^\[(debug|info|warn|error|fatal)\]\t", "", self.text)

    def __repr__(self):
        return "LogEntry(%r)" % self.text


def parse_log(text):
    """The entries of a log file: every line starts "[yyyy-mm-dd hh:mm:ss:zzz] "; a message with
    line breaks continues on lines without a time stamp."""
    if text.startswith("\ufeff"):
        raise AssertionError("the log file starts with a byte-order mark")
    lines = text.split("\r\n")
    if lines and lines[-1] == "":
        lines.pop()
    else:
        raise AssertionError("the log file does not end with CR LF: %r" % text[-80:])
    entries = []
    for line in lines:
        m = LOG_STAMP.match(line)
        if m:
            datetime.datetime.strptime(m.group(1), "%Y-%m-%d %H:%M:%S:%f")
            entries.append(LogEntry(m.group(1), m.group(2)))
        elif entries:
            entries[-1].text += "\r\n" + line
        else:
            raise AssertionError("the log file starts with a line without time stamp: %r" % line)
    return entries


def masked_log(text, replacements=()):
    """A log text with time stamps and elapsed times blanked, for comparing two runs."""
    text = re.sub(r"(?m)^\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3}\] ", "[TIME] ", text)
    text = re.sub(r"Elapsed: \d{2}:\d{2}:\d{2}\.\d{3}", "Elapsed: ELAPSED", text)
    for old, new in replacements:
        text = text.replace(old, new)
    return text


def messages(entries):
    return [e.message for e in entries]


def item_lines(source_description, dest_description, count, errors=0):
    """The closing lines of one item: both descriptions, then the count line (as a pattern)."""
    tail = r"\.  %d rows can not convert\." % errors if errors else ""
    return [source_description, dest_description,
            re.compile(r"^%d records    Elapsed: \d{2}:\d{2}:\d{2}\.\d{3}%s$" % (count, tail))]


def count_line(converted, errors=0):
    """The count line that closes an item (as a pattern)."""
    return item_lines("", "", converted, errors)[2]


def totals_lines(count, word, failed_names=()):
    lines = ["Total %d %s" % (count, word), "Converted %d %s" % (count, word),
             "Succeeded %d %s" % (count - len(failed_names), word),
             "Failed (partly) %d %s" % (len(failed_names), word)]
    if failed_names:
        lines.append("Failed (partly) %s:" % word)
        lines += list(failed_names)  # texts or compiled patterns
    return lines


class E2ETestCase(unittest.TestCase):
    """Base of the end-to-end tests: a temporary folder per test, helpers for the log lines."""

    maxDiff = None

    def setUp(self):
        self._tmp = tempfile.mkdtemp(prefix="vod-e2e-")
        self.home = Home(self._tmp)

    def tearDown(self):
        shutil.rmtree(self._tmp, ignore_errors=True)

    def new_home(self, name):
        return Home(Path(self._tmp) / name)

    def assertExit(self, run, code):
        self.assertEqual(run.returncode, code, "unexpected exit code\n" + run.describe())

    def assertLines(self, run, expected):
        """The log's messages are exactly expected (texts, or compiled patterns)."""
        got = messages(run.log)
        ok = len(got) == len(expected) and all(
            (e.match(g) is not None) if hasattr(e, "match") else e == g
            for e, g in zip(expected, got))
        if not ok:
            self.fail("log lines differ\nexpected:\n  %s\ngot:\n  %s\n%s" % (
                "\n  ".join(e.pattern if hasattr(e, "pattern") else repr(e) for e in expected),
                "\n  ".join(repr(g) for g in got), run.describe()))

    def assertLogHasInOrder(self, run, expected):
        """The expected messages occur in the log in this order (other lines may come between)."""
        got = messages(run.log)
        position = 0
        for e in expected:
            while position < len(got):
                g = got[position]
                position += 1
                if (e.match(g) is not None) if hasattr(e, "match") else e == g:
                    break
            else:
                self.fail("log line %r not found in order\n%s" % (
                    e.pattern if hasattr(e, "pattern") else e, run.describe()))

    def assertDocumentsMatchRows(self, documents, names, types, rows, key, field_of=None,
                                 server_id=True):
        """Every row of PostgreSQL has exactly one document with the same values, and every
        document one row. key: the columns that identify a row; field_of: column -> field name
        (default: the same name); server_id: the documents carry an "_id" the server assigned."""
        field_of = field_of or {}
        fields = [field_of.get(n, n) for n in names]
        by_key = {}
        for document in documents:
            k = tuple(key_text(document.get(field_of.get(c, c))) for c in key)
            self.assertNotIn(k, by_key, "two documents with the key %r" % (k,))
            by_key[k] = document
        self.assertEqual(len(documents), len(rows), "documents and rows differ in number")
        for row in rows:
            k = tuple(key_text(row[c]) for c in key)
            self.assertIn(k, by_key, "no document for the row %r" % (row,))
            document = by_key[k]
            for name, dest in zip(names, fields):
                value = field(document, dest)
                self.assertTrue(same_value(types.get(name, "text"), row[name], value),
                                "column %s -> field %s: PostgreSQL %r, MongoDB %r (%s)\n"
                                "document: %r" % (name, dest, row[name], value,
                                                  bson_type(value), document))
            extra = set(document) - set(fields) - ({"_id"} if server_id else set())
            self.assertEqual(extra, set(), "fields that no column gave")
            if server_id and "_id" not in fields:
                self.assertIsInstance(document.get("_id"), ObjectId)

    def assertNoSecrets(self, run, secrets_):
        texts = {"log": run.log_text or "", "stdout": run.stdout, "stderr": run.stderr}
        for where, text in texts.items():
            for secret in secrets_:
                self.assertNotIn(secret, text, "a password appears in the %s\n%s"
                                 % (where, run.describe()))


class Databases:
    """A PostgreSQL database loaded with the sample data (or, with samples=False, created empty)
    and an empty MongoDB database, both with unique names, for the tests of one module; dropped by
    close()."""

    def __init__(self, prefix, samples=True):
        self.pg = Postgres()
        self.mongo = Mongo()
        self.database = unique_name(prefix)
        self.mongo_database = unique_name(prefix)
        self.mdb = self.mongo.client[self.mongo_database]
        try:
            if samples:
                load_sample_databases(self.pg, self.database)
            else:
                self.pg.psql(self.pg.maintenance_db, 'CREATE DATABASE "%s";' % self.database)
        except BaseException:
            self.close()
            raise

    def close(self):
        try:
            self.mongo.client.drop_database(self.mongo_database)
        finally:
            self.mongo.close()
            self.pg.drop_database(self.database)

    def source_db(self, **kw):
        return source_db_section(self.pg, self.database, **kw)

    def target_db(self, **kw):
        return target_db_section(self.mongo, self.mongo_database, **kw)

    def logon_params(self):
        return pg_params(self.pg, self.database) + mongo_params(self.mongo, self.mongo_database)

    def secrets(self):
        return [self.pg.password, self.mongo.password]
