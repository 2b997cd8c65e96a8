#!/usr/bin/python3
"""Saved sessions of all four kinds run by the program against the real servers: one table, one
query with joins, all tables of a schema into as many collections, several similar tables into one
collection; "Replace" and "Append". What lands in MongoDB is read back with pymongo and compared
with PostgreSQL's own output; the log file is checked line by line."""

import datetime
import re
import sys
import unittest

import e2elib as e
from e2elib import bson_type

DB = None


def setUpModule():
    global DB
    DB = e.Databases("e2e_sessions")


def tearDownModule():
    if DB is not None:
        DB.close()


# The columns of e2e.types in table order, and the field each goes to.
TYPES_FIELDS = [("id", "_id"), ("big", "big"), ("amount", "amount"), ("ratio", "ratio"),
                ("flag", "flag"), ("name", "person/name"), ("note", "note"),
                ("created", "created"), ("stamped", "stamped"), ("day", "day"), ("doc", "doc"),
                ("tags", "tags"), ("plain", "plain"), ("qty", "qty")]

# The BSON type of every field of e2e.types: its column's type decides.
TYPES_BSON = {"_id": "int32", "big": "int64", "amount": "double", "ratio": "double",
              "flag": "bool", "person_name": "string", "note": "string", "created": "date",
              "stamped": "date", "day": "date", "doc": "object", "tags": "array",
              "plain": "object", "qty": "string"}

QUERY_SQL = """SELECT il.invoice_line_id, i.invoice_date, c.first_name || ' ' || c.last_name AS customer_name,
       t.name AS track_name, al.title AS album_title, ar.name AS artist_name, g.name AS genre_name,
       il.unit_price, il.quantity, 'NumberInt(' || il.quantity || ')' AS quantity32,
       jsonb_build_object('invoice', i.invoice_id, 'country', i.billing_country,
                          'media', m.name, 'lines', (SELECT count(*) FROM invoice_line x
                                                      WHERE x.invoice_id = i.invoice_id)) AS info
  FROM invoice_line il
  JOIN invoice i ON i.invoice_id = il.invoice_id
  JOIN customer c ON c.customer_id = i.customer_id
  JOIN track t ON t.track_id = il.track_id
  JOIN album al ON al.album_id = t.album_id
  JOIN artist ar ON ar.artist_id = al.artist_id
  JOIN media_type m ON m.media_type_id = t.media_type_id
  LEFT JOIN genre g ON g.genre_id = t.genre_id
 WHERE ar.name <> 'O''Neill, "nobody"'
 ORDER BY il.invoice_line_id;"""


def query_description(sql):
    """How the log names a query source: the statement as sent (trimmed, one trailing ";" gone,
    line breaks as CR LF), shortened to its first 40 and last 20 characters when longer than 256."""
    statement = sql.strip()
    if statement.endswith(";"):
        statement = statement[:-1]
    statement = statement.replace("\n", "\r\n")
    if len(statement) > 256:
        statement = statement[:40] + "   ......   " + statement[-20:]
    return "From Query: " + statement


class SessionsTest(e.E2ETestCase):
    def session_path(self, name):
        return self.home.root / name

    def run_session(self, path, extra=()):
        run = self.home.run(["session=" + str(path)] + list(extra))
        self.assertNoSecrets(run, DB.secrets())
        return run

    def test_one_table_types_and_values(self):
        columns = [(i + 1, c) for i, (c, _) in enumerate(TYPES_FIELDS)]
        session = e.write_session(
            self.session_path("types.uld"),
            e.table_session("e2e", "types", "types", "Replace", columns=columns,
                            dest_fields=[f for _, f in TYPES_FIELDS]),
            DB.source_db(), DB.target_db())
        run = self.run_session(session)
        self.assertExit(run, 0)
        self.assertLines(run, [str(session), "Start Convert"]
                         + e.item_lines("From Table: e2e.types", "To Collection: types", 41)
                         + ["Total Convert Records: 41", "End Convert"])
        self.assertEqual(run.log[0].level, "info")

        documents = list(DB.mdb["types"].find())
        names, types, rows = e.pg_text_rows(DB.pg, DB.database,
                                            "SELECT * FROM e2e.types ORDER BY id")
        field_of = {c: f.replace("/", "_") for c, f in TYPES_FIELDS}
        self.assertDocumentsMatchRows(documents, names, types, rows, key=["id"],
                                      field_of=field_of, server_id=False)

        # Every field has the BSON type that its values call for, in every document.
        by_id = {d["_id"]: d for d in documents}
        for document in documents:
            for name, value in document.items():
                self.assertEqual(bson_type(value), TYPES_BSON[name], (name, value))
        # The row whose optional columns are NULL has no other field.
        self.assertEqual(by_id[41], {"_id": 41})
        # Integers beyond 2^53 keep every digit; embedded documents and arrays keep their kinds.
        first = by_id[1]
        self.assertEqual(first["big"], 9007199254740993 + 1000003)
        self.assertEqual({k: bson_type(v) for k, v in first["doc"].items()},
                         {"n": "int32", "big": "int64", "half": "double", "ok": "bool",
                          "label": "string", "nested": "object"})
        self.assertEqual(first["doc"]["nested"], {"level": 2})
        self.assertEqual([bson_type(v) for v in first["tags"]], ["int32", "int32", "string"])
        # A text column keeps its texts, whatever their shape.
        self.assertEqual(first["qty"], "NumberInt(3)")
        self.assertEqual(first["day"], datetime.datetime(2020, 2, 29))
        self.assertEqual(first["stamped"], datetime.datetime(2021, 3, 5, 19, 3, 7, 250000))
        self.assertEqual(first["created"], datetime.datetime(2021, 3, 6, 15, 3, 8))
        self.assertEqual(first["note"], "note 1 note 1 note 1 \nsecond line")
        self.assertIn('"quoted"', by_id[6]["person_name"])

    def test_query_with_joins(self):
        session = e.write_session(self.session_path("lines.ulq"),
                                  e.query_session(QUERY_SQL, "invoice_lines", "Replace"),
                                  DB.source_db(), DB.target_db())
        run = self.run_session(session)
        names, types, rows = e.pg_text_rows(DB.pg, DB.database, QUERY_SQL.rstrip(";"))
        count = len(rows)
        self.assertEqual(count, e.CHINOOK_COUNTS["invoice_line"])

        # Chinook has a track named "[Untitled]": a text column keeps it as the text it is, and
        # every row is converted.
        self.assertExit(run, 0)
        self.assertLines(run, [str(session), "Start Convert"]
                         + e.item_lines(query_description(QUERY_SQL),
                                        "To Collection: invoice_lines", count)
                         + ["Total Convert Records: %d" % count, "End Convert"])
        self.assertFalse((self.home.rejected_folder / "lines.ulq_bad.csv").exists())
        documents = list(DB.mdb["invoice_lines"].find())
        self.assertDocumentsMatchRows(documents, names, types, rows, key=["invoice_line_id"])
        self.assertEqual(sum(1 for d in documents if d["track_name"] == "[Untitled]"), 1)
        kinds = {name: {bson_type(d[name]) for d in documents if name in d} for name in names}
        self.assertEqual(kinds["invoice_line_id"], {"int32"})
        self.assertEqual(kinds["invoice_date"], {"date"})
        self.assertEqual(kinds["quantity"], {"int32"})
        self.assertEqual(kinds["quantity32"], {"string"})
        self.assertEqual(kinds["unit_price"], {"double"})
        self.assertEqual(kinds["info"], {"object"})
        self.assertEqual(kinds["customer_name"], {"string"})

    def test_query_part_of_the_rows(self):
        # Ten rows skipped, the next hundred converted, in the query's order.
        session = e.write_session(
            self.session_path("window.ulq"),
            e.query_session(QUERY_SQL, "window", "Replace", rows=("Part", 100, 10)),
            DB.source_db(), DB.target_db())
        run = self.run_session(session)
        self.assertExit(run, 0)
        self.assertLogHasInOrder(run, ["Start Convert", e.COUNT_LINE,
                                       "Total Convert Records: 100", "End Convert"])
        ids = sorted(int(d["invoice_line_id"]) for d in DB.mdb["window"].find())
        expected = [int(r[0]) for r in DB.pg.query(
            DB.database, "SELECT invoice_line_id FROM (%s) q OFFSET 10 LIMIT 100"
            % QUERY_SQL.rstrip(";"))]
        self.assertEqual(ids, sorted(expected))

    def test_tables_of_a_schema_into_collections(self):
        tables = sorted(e.NORTHWIND_COUNTS)
        renamed = {"us_states": "states", "order_details": "sales/details"}
        excluded = {"territories"}
        maps = [(t not in excluded, t, renamed.get(t, "To Be Created")) for t in tables]
        session = e.write_session(self.session_path("northwind.ula"),
                                  e.tables_to_collections_session("northwind", maps),
                                  DB.source_db(), DB.target_db())
        run = self.run_session(session)
        self.assertExit(run, 0)

        included = [t for t in tables if t not in excluded]
        collection_of = {t: renamed.get(t, t).replace("/", "_") for t in included}
        expected = ["Start Convert"]
        for t in included:
            expected += e.item_lines("From Table: northwind." + t,
                                     "To Collection: " + collection_of[t], e.NORTHWIND_COUNTS[t])
        total = sum(e.NORTHWIND_COUNTS[t] for t in included)
        expected += ["Total Convert Records: %d" % total, "End Convert"]
        expected += e.totals_lines(len(included), "tables")
        self.assertLines(run, [str(session)] + expected)

        present = set(DB.mdb.list_collection_names())
        self.assertNotIn("territories", present)
        self.assertNotIn("sales/details", present)
        for t in included:
            coll = collection_of[t]
            documents = list(DB.mdb[coll].find())
            self.assertEqual(len(documents), e.NORTHWIND_COUNTS[t], coll)
            if not documents:
                continue
            names, types, rows = e.pg_text_rows(DB.pg, DB.database,
                                                "SELECT * FROM northwind.%s" % t)
            key = e.pg_primary_key(DB.pg, DB.database, "northwind", t)
            with self.subTest(table=t):
                self.assertDocumentsMatchRows(documents, names, types, rows, key=key)

    def test_similar_tables_into_one_collection(self):
        tables = ["invoice_%d" % y for y in e.INVOICE_YEARS]
        session = e.write_session(self.session_path("invoices.uls"),
                                  e.similar_tables_session("e2e", tables, "invoices", "Replace"),
                                  DB.source_db(), DB.target_db())
        run = self.run_session(session)
        self.assertExit(run, 0)
        counts = {t: DB.pg.query(DB.database, "SELECT count(*) FROM e2e.%s" % t)[0][0]
                  for t in tables}
        expected = ["Start Convert"]
        for t in tables:
            expected += e.item_lines("From Table: e2e." + t, "To Collection: invoices", counts[t])
        expected += ["Total Convert Records: %d" % sum(counts.values()), "End Convert"]
        expected += e.totals_lines(len(tables), "tables")
        self.assertLines(run, [str(session)] + expected)

        collection = DB.mdb["invoices"]
        self.assertEqual(collection.count_documents({}), e.CHINOOK_COUNTS["invoice"])
        for year in e.INVOICE_YEARS:
            in_year = collection.count_documents({"invoice_date": {
                "$gte": datetime.datetime(year, 1, 1), "$lt": datetime.datetime(year + 1, 1, 1)}})
            self.assertEqual(in_year, counts["invoice_%d" % year], year)
        names, types, rows = e.pg_text_rows(DB.pg, DB.database, "SELECT * FROM public.invoice")
        self.assertDocumentsMatchRows(list(collection.find()), names, types, rows,
                                      key=["invoice_id"])

    def test_a_first_table_mapping_leaves_later_tables_whole(self):
        # The first table converts two chosen columns under other names; the later tables convert
        # every column under its own name, each value under its own column's name.
        tables = ["invoice_%d" % y for y in e.INVOICE_YEARS[:2]]
        names, _, _ = e.pg_text_rows(DB.pg, DB.database, "SELECT * FROM e2e.%s" % tables[0])
        position = {n: i + 1 for i, n in enumerate(names)}
        session = e.write_session(
            self.session_path("mapped.uls"),
            e.similar_tables_session("e2e", tables, "mapped", "Replace",
                                     columns=[(position["billing_city"], "billing_city"),
                                              (position["invoice_id"], "invoice_id")],
                                     dest_fields=["city", "id"]),
            DB.source_db(), DB.target_db())
        self.assertExit(self.run_session(session), 0)
        collection = DB.mdb["mapped"]
        first = list(collection.find({"city": {"$exists": True}}, {"_id": 0}))
        later = list(collection.find({"city": {"$exists": False}}))
        first_rows = DB.pg.query(DB.database,
                                 "SELECT invoice_id, billing_city FROM e2e.%s" % tables[0])
        self.assertEqual({d["id"]: d["city"] for d in first}, dict(first_rows))
        self.assertTrue(all(set(d) <= {"city", "id"} for d in first))
        later_names, later_types, later_rows = e.pg_text_rows(
            DB.pg, DB.database, "SELECT * FROM e2e.%s" % tables[1])
        self.assertDocumentsMatchRows(later, later_names, later_types, later_rows,
                                      key=["invoice_id"])

    def test_replace_empties_append_adds(self):
        # Two of genre's columns, in the other order and under other names.
        collection = DB.mdb["genres"]
        collection.drop()
        collection.insert_one({"marker": "kept by Append, removed by Replace"})
        names = {}
        for load_type, expected in [("Append", 26), ("append", 51), ("REPLACE", 25)]:
            session = e.write_session(
                self.session_path("genre-%s.uld" % load_type),
                e.table_session("public", "genre", "genres", load_type,
                                columns=[(2, "name"), (1, "genre_id")],
                                dest_fields=["genre_name", "id"]),
                DB.source_db(), DB.target_db())
            run = self.run_session(session)
            self.assertExit(run, 0)
            self.assertEqual(collection.count_documents({}), expected, load_type)
            names[load_type] = collection.count_documents({"marker": {"$exists": True}})
        self.assertEqual(names, {"Append": 1, "append": 1, "REPLACE": 0})
        genres = dict(DB.pg.query(DB.database, "SELECT genre_id, name FROM public.genre"))
        documents = list(collection.find({}, {"_id": 0}))
        self.assertEqual({d["id"]: d["genre_name"] for d in documents}, genres)
        self.assertTrue(all(set(d) == {"genre_name", "id"} for d in documents))


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)
