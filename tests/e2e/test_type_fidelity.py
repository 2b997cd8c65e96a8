#!/usr/bin/python3
"""The PostgreSQL type of a column decides the BSON type of its field, and no value changes its
meaning on the way: one table (and one query) with a column of every type and its edge values is
converted by the program from the command line, and each field is read back with pymongo and
checked against the table below. Values FerretDB does not store (decimal128, NaN, nested arrays,
names with dots or dollars) arrive intact in the in-memory jongodb server, and FerretDB's
refusal of them is reported as refused rows. Also: text typed by content when the session asks,
many tables into one collection, the Northwind and Chinook samples, and the session settings that
decide value texts, also through a connection pooler that refuses the "options" start-up
parameter."""

import datetime
import math
import os
import re
import sys
import unittest
import uuid

from bson.decimal128 import Decimal128

import e2elib as e
from pgpooler import RefusingPooler

DB = None

U1 = uuid.UUID("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11")
U2 = uuid.UUID("00000000-0000-4000-8000-000000000001")
D = datetime.datetime

SETUP_SQL = r"""
CREATE TYPE mood AS ENUM ('sad', 'happy');
CREATE TYPE address AS (street text, zip varchar(10), floor integer);
CREATE TYPE parcel AS (label text, sizes integer[], sent date, "to" address);
CREATE DOMAIN posint AS integer CHECK (VALUE > 0);
CREATE TABLE typed (
  id integer PRIMARY KEY,
  c_smallint smallint, c_integer integer, c_bigint bigint, c_oid oid,
  c_real real, c_double double precision, c_numeric numeric, c_bool boolean,
  c_date date, c_timestamp timestamp, c_timestamptz timestamptz,
  c_time time, c_timetz timetz, c_interval interval,
  c_uuid uuid, c_bytea bytea, c_json json, c_jsonb jsonb,
  c_int_array integer[], c_text_array text[], c_date_array date[], c_uuid_array uuid[],
  c_jsonb_array jsonb[], c_address address, c_address_array address[], c_parcel parcel,
  c_domain posint, c_domain_array posint[], c_mood mood, c_mood_array mood[],
  c_inet inet, c_cidr cidr, c_macaddr macaddr, c_money money, c_xml xml, c_tsvector tsvector,
  c_range int4range, c_point point, c_path path, c_line line, c_box box, c_box_array box[],
  c_bit bit(4), c_varbit varbit, c_char "char", c_name name, c_bpchar char(5),
  c_varchar varchar(20), c_text text
);
INSERT INTO typed (id, c_smallint, c_integer, c_bigint, c_oid, c_real, c_double, c_numeric,
  c_bool, c_date, c_timestamp, c_timestamptz, c_time, c_timetz, c_interval, c_uuid, c_bytea,
  c_json, c_jsonb, c_int_array, c_text_array, c_date_array, c_uuid_array, c_jsonb_array,
  c_address, c_address_array, c_parcel, c_domain, c_domain_array, c_mood, c_mood_array, c_inet,
  c_cidr, c_macaddr, c_money, c_xml, c_tsvector, c_range, c_point, c_path, c_line, c_box,
  c_box_array, c_bit, c_varbit, c_char, c_name, c_bpchar, c_varchar, c_text) VALUES
(1, -32768, 2147483647, -9223372036854775808, 4294967295, 1.5, 2, 42, true,
  '2024-02-29', '2021-03-05 14:03:07.123456', '2021-03-05 03:04:05+05:30', '13:14:15.5',
  '13:14:15+02', '1 day 02:00:00', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', 'abc',
  '{"a": null, "b": "x", "n": [1, 2.5, true, null], "o": {}}', '"scalar"', '{1,NULL,3}',
  ARRAY['x y', NULL, 'NULL', 'a"b', '{braces}', '', 'back\slash'],
  '{2024-01-01,2024-12-31}', '{00000000-0000-4000-8000-000000000001}',
  ARRAY['{"k": 1}'::jsonb, 'null'::jsonb], ROW('Main St, 1', '06897', 3),
  ARRAY[ROW('A "q" (b)', NULL, NULL)::address],
  ROW('box', '{1,2}', '2024-05-06', ROW('x', '1', 2)::address), 7, '{1,2}', 'happy',
  '{sad,happy}', '192.168.0.1/24', '10.0.0.0/8', '08:00:2b:01:02:03', 1234.5, '<a>x</a>',
  'a fat cat', '[1,5)', '(1,2)', '[(0,0),(1,1)]', '{1,-1,0}', '(1,1),(0,0)',
  '{(1,1),(0,0);(2,2),(1,1)}', B'0101', B'1', 'x', 'nm', 'ab', '06897', '[Untitled]'),
(2, 32767, -2147483648, 9223372036854775807, 0, 0.25, 2.5, 1.5, false,
  '1970-01-01', '1999-12-31 23:59:59.9999', '2021-03-05 03:04:05.5-08', NULL, NULL, '-3 mons',
  NULL, '\x12e4', '  [1, "two"]', 'null', '[0:2]={7,8,9}', '{}', NULL, NULL, NULL, NULL, NULL,
  NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  NULL, NULL, NULL, NULL, NULL, 'NumberInt(1)', NULL, 'ISODate("x")', '{draft}');
-- Row 3: every column NULL but the texts, which are empty.
INSERT INTO typed (id, c_name, c_bpchar, c_varchar, c_text) VALUES (3, '', '', '', '');
-- Rows 4 and 5: values BSON cannot hold.
INSERT INTO typed (id, c_numeric, c_date, c_timestamp, c_timestamptz, c_json, c_date_array)
VALUES (4, 12345678901234567890.123456789, 'infinity', '-infinity', '0044-03-15 12:00:00+00 BC',
        '{"big": 123456789012345678901234, "ok": 1}', '{2024-01-01,infinity}');
INSERT INTO typed (id, c_numeric, c_date, c_timestamp)
VALUES (5, ('1' || repeat('0', 400))::numeric, '10000-01-01', '0001-01-01 00:00:00 BC');

-- What FerretDB refuses and a MongoDB server stores, one kind per column.
CREATE TABLE beyond (id integer PRIMARY KEY, c_double double precision, c_numeric numeric,
                     c_matrix integer[], c_keys jsonb);
INSERT INTO beyond VALUES
  (1, 'NaN', 1.50, '{{1,2},{3,4}}', '{"a.b": 1, "$x": {"y": 2}}'),
  (2, 'Infinity', 12345678901234567890.123456789, NULL, NULL),
  (3, '-Infinity', 'NaN', NULL, NULL),
  (4, '-0', -0.0001, NULL, NULL);

-- Text that holds numbers, dates and JSON, for typing by content.
CREATE TABLE texts (id integer, qty text, at text, doc text);
INSERT INTO texts VALUES
  (1, '12', '2021-03-05T03:04:05+05:30', '{"a": null}'),
  (2, 'abc', '2021-03-05T03:04:05Z', '[Untitled]'),
  (3, '13', 'soon', '[1, 2]');

-- Similar tables whose code column has another type in each.
CREATE TABLE part_a (id integer, code text);
CREATE TABLE part_b (id integer, code integer);
INSERT INTO part_a VALUES (1, 'A1');
INSERT INTO part_b VALUES (2, 42);

-- Intervals, dates and money as the database's own defaults would print them otherwise.
CREATE TABLE styled (id integer, span interval, day date, price money, stamp timestamp);
INSERT INTO styled VALUES (1, '1 day 02:00:00', '2024-02-29', 1234.5, '2024-02-29 13:14:15');
"""


def utc(*parts):
    return D(*parts)


# Every field of the table typed, row by row: (BSON type, value), or None when the field is
# absent (NULL). Strings from types without a BSON counterpart are what PostgreSQL prints.
EXPECTED = {
    1: {
        "c_smallint": ("int32", -32768), "c_integer": ("int32", 2147483647),
        "c_bigint": ("int64", -9223372036854775808), "c_oid": ("int64", 4294967295),
        "c_real": ("double", 1.5), "c_double": ("double", 2.0), "c_numeric": ("double", 42.0),
        "c_bool": ("bool", True), "c_date": ("date", utc(2024, 2, 29)),
        "c_timestamp": ("date", utc(2021, 3, 5, 14, 3, 7, 123000)),
        "c_timestamptz": ("date", utc(2021, 3, 4, 21, 34, 5)),
        "c_time": ("string", "13:14:15.5"), "c_timetz": ("string", "13:14:15+02"),
        "c_interval": ("string", "1 day 02:00:00"), "c_uuid": ("UUID", U1),
        "c_bytea": ("bytes", b"abc"),
        "c_json": ("object", {"a": None, "b": "x", "n": [1, 2.5, True, None], "o": {}}),
        "c_jsonb": ("string", "scalar"), "c_int_array": ("array", [1, None, 3]),
        "c_text_array": ("array", ["x y", None, "NULL", 'a"b', "{braces}", "", "back\\slash"]),
        "c_date_array": ("array", [utc(2024, 1, 1), utc(2024, 12, 31)]),
        "c_uuid_array": ("array", [U2]), "c_jsonb_array": ("array", [{"k": 1}, None]),
        "c_address": ("object", {"street": "Main St, 1", "zip": "06897", "floor": 3}),
        "c_address_array": ("array", [{"street": 'A "q" (b)', "zip": None, "floor": None}]),
        "c_parcel": ("object", {"label": "box", "sizes": [1, 2], "sent": utc(2024, 5, 6),
                                "to": {"street": "x", "zip": "1", "floor": 2}}),
        "c_domain": ("int32", 7), "c_domain_array": ("array", [1, 2]),
        "c_mood": ("string", "happy"), "c_mood_array": ("array", ["sad", "happy"]),
        "c_inet": ("string", "192.168.0.1/24"), "c_cidr": ("string", "10.0.0.0/8"),
        "c_macaddr": ("string", "08:00:2b:01:02:03"), "c_money": ("string", "$1,234.50"),
        "c_xml": ("string", "<a>x</a>"), "c_tsvector": ("string", "'a' 'cat' 'fat'"),
        "c_range": ("string", "[1,5)"), "c_point": ("string", "(1,2)"),
        "c_path": ("string", "[(0,0),(1,1)]"), "c_line": ("string", "{1,-1,0}"),
        "c_box": ("string", "(1,1),(0,0)"),
        "c_box_array": ("array", ["(1,1),(0,0)", "(2,2),(1,1)"]),
        "c_bit": ("string", "0101"), "c_varbit": ("string", "1"), "c_char": ("string", "x"),
        "c_name": ("string", "nm"), "c_bpchar": ("string", "ab   "),
        "c_varchar": ("string", "06897"), "c_text": ("string", "[Untitled]"),
    },
    2: {
        "c_smallint": ("int32", 32767), "c_integer": ("int32", -2147483648),
        "c_bigint": ("int64", 9223372036854775807), "c_oid": ("int64", 0),
        "c_real": ("double", 0.25), "c_double": ("double", 2.5), "c_numeric": ("double", 1.5),
        "c_bool": ("bool", False), "c_date": ("date", utc(1970, 1, 1)),
        "c_timestamp": ("date", utc(1999, 12, 31, 23, 59, 59, 999000)),
        "c_timestamptz": ("date", utc(2021, 3, 5, 11, 4, 5, 500000)),
        "c_interval": ("string", "-3 mons"), "c_bytea": ("bytes", b"\x12\xe4"),
        "c_json": ("array", [1, "two"]), "c_jsonb": ("null", None),
        "c_int_array": ("array", [7, 8, 9]), "c_text_array": ("array", []),
        "c_name": ("string", "NumberInt(1)"), "c_varchar": ("string", 'ISODate("x")'),
        "c_text": ("string", "{draft}"),
    },
    3: {"c_name": ("string", ""), "c_bpchar": ("string", "     "), "c_varchar": ("string", ""),
        "c_text": ("string", "")},
    4: {
        "c_numeric": ("double", 12345678901234567890.123456789),
        "c_date": ("string", "infinity"), "c_timestamp": ("string", "-infinity"),
        "c_timestamptz": ("string", None),  # as the server prints it, see pg_texts
        "c_json": ("object", {"big": "123456789012345678901234", "ok": 1}),
        "c_date_array": ("array", [utc(2024, 1, 1), "infinity"]),
    },
    5: {
        "c_numeric": ("string", "1" + "0" * 400), "c_date": ("string", "10000-01-01"),
        "c_timestamp": ("string", "0001-01-01 00:00:00 BC"),
    },
}

# The notices at the end of the item: values stored in another form than their type gives.
NOTICES = [
    'Field "c_numeric": values BSON cannot hold, stored as the text the source gave: 1 (the first '
    'at Row 5: 1' + '0' * 59 + '...)',
    'Field "c_numeric": numbers with more digits than a double holds, stored rounded: 1 (the '
    'first at Row 4: 12345678901234567890.123456789)',
    'Field "c_date": values BSON cannot hold, stored as the text the source gave: 2 (the first at '
    'Row 4: infinity)',
    'Field "c_timestamp": values BSON cannot hold, stored as the text the source gave: 2 (the '
    'first at Row 4: -infinity)',
    re.compile(r'^Field "c_timestamptz": values BSON cannot hold, stored as the text the source '
               r'gave: 1 \(the first at Row 4: 0044-03-15 .* BC\)$'),
    'Field "c_json": values BSON cannot hold, stored as the text the source gave: 1 (the first at '
    'Row 4: 123456789012345678901234)',
    'Field "c_date_array": values BSON cannot hold, stored as the text the source gave: 1 (the '
    'first at Row 4: infinity)',
]


def bson_kind(value):
    if isinstance(value, bytes):
        return "bytes"
    if isinstance(value, uuid.UUID):
        return "UUID"
    if isinstance(value, Decimal128):
        return "decimal128"
    return e.bson_type(value)


def same(expected, actual):
    """Equal values of equal kinds, all the way down (True is not 1, -0.0 is not 0.0)."""
    if type(expected) is not type(actual) and not (
            isinstance(expected, int) and isinstance(actual, int)
            and not isinstance(expected, bool) and not isinstance(actual, bool)):
        return False
    if isinstance(expected, float):
        if math.isnan(expected):
            return math.isnan(actual)
        return expected == actual and math.copysign(1, expected) == math.copysign(1, actual)
    if isinstance(expected, dict):
        return list(expected) == list(actual) and all(same(expected[k], actual[k])
                                                       for k in expected)
    if isinstance(expected, list):
        return len(expected) == len(actual) and all(same(x, y) for x, y in zip(expected, actual))
    return expected == actual


def setUpModule():
    global DB
    DB = e.Databases("e2e_types")
    DB.pg.psql(DB.database, SETUP_SQL)


def tearDownModule():
    if DB is not None:
        DB.close()


class TypeFidelityTest(e.E2ETestCase):
    def run_session(self, name, convert, target_db=None, source_db=None, home=None):
        home = home or self.home
        session = e.write_session(home.root / name, convert, source_db or DB.source_db(),
                                  target_db or DB.target_db())
        run = home.run(["session=" + str(session)])
        self.assertNoSecrets(run, DB.secrets())
        return run

    def jongo(self):
        port = int(e.require_env(["VOD_TEST_JONGO_PORT"])["VOD_TEST_JONGO_PORT"])
        client = e.pymongo.MongoClient("127.0.0.1", port, serverSelectionTimeoutMS=10000)
        self.addCleanup(client.close)
        # The in-memory server has no drop commands: a database of its own per test, gone
        # when the server stops.
        database = e.unique_name("e2e_types")
        target = e.target_db_section(DB.mongo, database, port=port, with_user=False)
        return client[database], target

    def pg_text(self, sql):
        conn = DB.pg.connect(DB.database)
        try:
            with conn.cursor() as cur:
                cur.execute("SET DateStyle = 'ISO, MDY'")
                cur.execute(sql)
                return cur.fetchone()[0]
        finally:
            conn.close()

    def check_typed(self, documents, extra=None):
        by_id = {d["id"]: d for d in documents}
        self.assertEqual(sorted(by_id), [1, 2, 3, 4, 5])
        expected = {row: dict(fields) for row, fields in EXPECTED.items()}
        expected[4]["c_timestamptz"] = (
            "string", self.pg_text("SELECT c_timestamptz::text FROM typed WHERE id = 4"))
        for row, fields in expected.items():
            document = by_id[row]
            present = {k: v for k, v in document.items() if k not in ("_id", "id")}
            for name in list(extra or {}):
                fields[name] = extra[name]
            self.assertEqual(sorted(present), sorted(fields),
                             "row %d: fields present (the others are NULL)" % row)
            for name, (kind, value) in fields.items():
                actual = document[name]
                self.assertEqual(bson_kind(actual), kind, "row %d, %s: %r" % (row, name, actual))
                self.assertTrue(same(value, actual),
                                "row %d, %s: %r, expected %r" % (row, name, actual, value))
            self.assertEqual(bson_kind(document["id"]), "int32")

    def test_every_type_of_a_table_lands_as_its_type(self):
        run = self.run_session("typed.uld", e.table_session("public", "typed", "typed", "Replace"))
        self.assertExit(run, 0)
        self.check_typed(list(DB.mdb["typed"].find()))
        self.assertLogHasInOrder(run, NOTICES)
        self.assertFalse(any(self.home.rejected_folder.glob("*_bad.csv")) if
                         self.home.rejected_folder.exists() else False)

    def test_a_query_takes_its_types_from_its_description_and_names_repeated_columns(self):
        sql = "SELECT t.*, 5 AS dup, 6 AS dup, 'x'::text AS dup_2 FROM typed t ORDER BY id"
        run = self.run_session("typed.ulq", e.query_session(sql, "typed_query", "Replace"))
        self.assertExit(run, 0)
        documents = list(DB.mdb["typed_query"].find())
        self.check_typed(documents, extra={"dup": ("int32", 5), "dup_3": ("int32", 6),
                                           "dup_2": ("string", "x")})
        self.assertLogHasInOrder(run, [
            'The field name "dup" is given to more than one column: column 51 is stored as '
            '"dup_3"'] + NOTICES)

    def test_values_ferretdb_refuses_arrive_intact_in_a_mongodb_server(self):
        db, target = self.jongo()
        # The in-memory server stores no _id of its own: the rows bring theirs.
        sql = 'SELECT id AS "_id", c_double, c_numeric, c_matrix, c_keys FROM beyond ORDER BY id'
        convert = e.query_session(sql, "beyond", "Append") + [("NumericType", "Decimal128")]
        run = self.run_session("beyond.ulq", convert, target_db=target)
        self.assertExit(run, 0)
        by_id = {d["_id"]: d for d in db["beyond"].find()}
        self.assertTrue(math.isnan(by_id[1]["c_double"]))
        self.assertTrue(same(math.inf, by_id[2]["c_double"]))
        self.assertTrue(same(-math.inf, by_id[3]["c_double"]))
        self.assertTrue(same(-0.0, by_id[4]["c_double"]))
        self.assertEqual([str(by_id[i]["c_numeric"]) for i in (1, 2, 3, 4)],
                         ["1.50", "12345678901234567890.123456789", "NaN", "-0.0001"])
        self.assertTrue(all(isinstance(by_id[i]["c_numeric"], Decimal128) for i in (1, 2, 3, 4)))
        self.assertEqual(by_id[1]["c_matrix"], [[1, 2], [3, 4]])
        self.assertEqual(by_id[1]["c_keys"], {"a.b": 1, "$x": {"y": 2}})

    def test_numeric_as_string_keeps_every_digit(self):
        db, target = self.jongo()
        convert = e.query_session('SELECT id AS "_id", c_numeric FROM beyond ORDER BY id',
                                  "digits", "Append") + [("NumericType", "String")]
        run = self.run_session("digits.ulq", convert, target_db=target)
        self.assertExit(run, 0)
        self.assertEqual([d["c_numeric"] for d in db["digits"].find().sort("_id", 1)],
                         ["1.50", "12345678901234567890.123456789", "NaN", "-0.0001"])

    def test_ferretdb_refusals_are_refused_rows_never_lost(self):
        # FerretDB refuses infinities, nested arrays and names with dots or dollars row by row,
        # and closes the connection on decimal128 and NaN: every refused row is reported and kept
        # in the rejected-row file, every other row is stored.
        cases = [
            ("infinity", "c_double", "id IN (2, 3, 4) AND c_double <> 'NaN'", {2, 3}, False),
            ("nested array", "c_matrix", "TRUE", {1}, False),
            ("dotted names", "c_keys", "TRUE", {1}, False),
            ("decimal128", "c_numeric", "id = 1", {1}, True),
            ("NaN", "c_double", "id = 1", {1}, False),
        ]
        for name, column, where, refused, decimal in cases:
            with self.subTest(name):
                collection = "refused_" + column
                sql = "SELECT id, %s FROM beyond WHERE %s ORDER BY id" % (column, where)
                convert = e.query_session(sql, collection, "Replace", errors_to_allow=10)
                if decimal:
                    convert.append(("NumericType", "Decimal128"))
                home = self.new_home(collection + name.replace(" ", "_"))
                run = self.run_session(collection + ".ulq", convert, home=home)
                self.assertExit(run, 5)
                ids = {row[0] for row in DB.pg.query(
                    DB.database, "SELECT id FROM beyond WHERE %s" % where)}
                stored = {d["id"] for d in DB.mdb[collection].find()}
                bad = home.rejected_folder / (collection + ".ulq_bad.csv")
                self.assertTrue(bad.exists(), run.describe())
                rejected = {int(line.split('","')[0].lstrip('"'))
                            for line in bad.read_text(encoding="utf-8-sig").splitlines()}
                self.assertTrue(refused <= rejected, run.describe())
                self.assertEqual(stored | rejected, ids, "every row stored or rejected")
                self.assertEqual(stored & rejected, set())

    def test_text_columns_typed_by_content_when_the_session_asks(self):
        convert = e.table_session("public", "texts", "texts", "Replace") + [
            ("TextContentTyping", "1")]
        run = self.run_session("texts.uld", convert)
        self.assertExit(run, 0)
        by_id = {d["id"]: d for d in DB.mdb["texts"].find()}
        self.assertEqual([(bson_kind(by_id[i]["qty"]), by_id[i]["qty"]) for i in (1, 2, 3)],
                         [("int64", 12), ("string", "abc"), ("int64", 13)])
        self.assertEqual(by_id[1]["at"], D(2021, 3, 4, 21, 34, 5), "the offset names the instant")
        self.assertEqual(by_id[2]["at"], D(2021, 3, 5, 3, 4, 5))
        self.assertEqual(by_id[3]["at"], "soon")
        self.assertEqual(by_id[1]["doc"], {"a": None})
        self.assertEqual(by_id[2]["doc"], "[Untitled]")
        self.assertEqual(by_id[3]["doc"], [1, 2])
        self.assertLogHasInOrder(run, [
            'Field "qty": values that did not fit the field\'s kind (int64), stored as text: 1 '
            '(the first at Row 2: abc)',
            re.compile(r'^Field "at": values that did not fit the field\'s kind \(.*\), stored as '
                       r'text: 1 \(the first at Row 3: soon\)$')])
        # Without the key the same texts stay the strings they are.
        run = self.run_session("plain.uld", e.table_session("public", "texts", "plain", "Replace"))
        self.assertExit(run, 0)
        self.assertEqual({bson_kind(d[k]) for d in DB.mdb["plain"].find()
                          for k in ("qty", "at", "doc")}, {"string"})

    def test_each_table_into_one_collection_keeps_its_own_types(self):
        convert = e.similar_tables_session("public", ["part_a", "part_b"], "parts", "Replace")
        run = self.run_session("parts.uls", convert)
        self.assertExit(run, 0)
        codes = {d["id"]: d["code"] for d in DB.mdb["parts"].find()}
        self.assertEqual(codes, {1: "A1", 2: 42})
        self.assertEqual(bson_kind(codes[2]), "int32")

    def test_northwind_codes_stay_text_and_dates_are_dates(self):
        convert = e.tables_to_collections_session(
            "northwind", [(True, "customers", "To Be Created"), (True, "orders", "To Be Created")])
        run = self.run_session("northwind.ula", convert)
        self.assertExit(run, 0)
        postal = {bson_kind(d["postal_code"]) for d in DB.mdb["customers"].find()
                  if "postal_code" in d}
        self.assertEqual(postal, {"string"})
        days = {bson_kind(d["order_date"]) for d in DB.mdb["orders"].find()}
        self.assertEqual(days, {"date"})
        self.assertEqual(DB.mdb["orders"].count_documents({}), e.NORTHWIND_COUNTS["orders"])

    def test_chinook_converts_every_row(self):
        tables = sorted(e.CHINOOK_COUNTS)
        convert = e.tables_to_collections_session(
            "public", [(True, t, "To Be Created") for t in tables])
        run = self.run_session("chinook.ula", convert)
        self.assertExit(run, 0)
        for table, count in e.CHINOOK_COUNTS.items():
            self.assertEqual(DB.mdb[table].count_documents({}), count, table)
        self.assertEqual(list(self.home.rejected_folder.glob("*_bad.csv"))
                         if self.home.rejected_folder.exists() else [], [])
        self.assertEqual(DB.mdb["track"].count_documents({"name": "[Untitled]"}), 1)


class SessionSettingsTest(e.E2ETestCase):
    """The texts of intervals, dates and money do not follow the database's defaults, and the
    settings reach the server through a pooler that refuses the "options" start-up parameter."""

    @classmethod
    def setUpClass(cls):
        DB.pg.psql(DB.pg.maintenance_db,
                   "ALTER DATABASE \"%s\" SET IntervalStyle = 'iso_8601';\n"
                   "ALTER DATABASE \"%s\" SET DateStyle = 'SQL, DMY';\n"
                   "ALTER DATABASE \"%s\" SET extra_float_digits = 0;\n"
                   % (DB.database, DB.database, DB.database))

    @classmethod
    def tearDownClass(cls):
        DB.pg.psql(DB.pg.maintenance_db, "ALTER DATABASE \"%s\" RESET ALL;" % DB.database)

    def convert(self, collection, port=None):
        source = DB.source_db()
        if port is not None:
            source = [(k, str(port) if k == "Port" else v) for k, v in source]
        session = e.write_session(self.home.root / (collection + ".uld"),
                                  e.table_session("public", "styled", collection, "Replace"),
                                  source, DB.target_db())
        run = self.home.run(["session=" + str(session)])
        self.assertExit(run, 0)
        return DB.mdb[collection].find_one()

    def check(self, document):
        self.assertEqual(document["span"], "1 day 02:00:00")
        self.assertEqual(document["day"], D(2024, 2, 29))
        self.assertEqual(document["stamp"], D(2024, 2, 29, 13, 14, 15))
        self.assertEqual(document["price"], "$1,234.50")

    def test_values_read_the_same_whatever_the_database_defaults(self):
        self.check(self.convert("styled_direct"))

    def test_a_pooler_that_refuses_options_gets_the_settings_as_statements(self):
        pooler = RefusingPooler(DB.pg.host, DB.pg.port)
        self.addCleanup(pooler.close)
        self.check(self.convert("styled_pooled", port=pooler.port))
        self.assertGreaterEqual(pooler.refused, 1, "the options parameter was tried first")
        self.assertGreaterEqual(pooler.passed, 1)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:], verbosity=2)
