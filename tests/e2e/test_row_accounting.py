#!/usr/bin/python3
"""Every source row ends in the target, in the rejected-row file or in a reported error, and a run
that did not do its job never exits 0: a source that fails part-way, a query ending in a comment,
two items into one collection, a column subset without field names, rejected-row files of sources
with the same name, skipped empty items, a drop the server refuses, a write concern the server
could not meet, and a settings folder that cannot be made. What lands in MongoDB is read back with
pymongo."""

import re
import sys
import unittest

import e2elib as e
from mongoproxy import MongoProxy

DB = None

ITEMS = 300
MORE_ITEMS = 200

SETUP_SQL = r"""
CREATE TABLE public.items (id integer, label text, n integer);
INSERT INTO public.items SELECT g, 'item ' || g, g * 10 FROM generate_series(1, 300) g;
CREATE TABLE public.more_items (id integer, label text, n integer);
INSERT INTO public.more_items SELECT g, 'more ' || g, g * 10 FROM generate_series(1001, 1200) g;
CREATE TABLE public.empty_items (id integer, label text, n integer);
-- Rows 3 and 5 repeat the "_id" of row 2: MongoDB refuses them.
CREATE TABLE public.orders ("_id" integer, label text);
INSERT INTO public.orders VALUES (1, 'one'), (2, 'two'), (2, 'two again'), (4, 'four'),
                                 (2, 'two once more'), (6, 'six');
CREATE SCHEMA s2;
CREATE TABLE s2.orders ("_id" integer, label text);
INSERT INTO s2.orders VALUES (1, 's2 one'), (2, 's2 two'), (1, 's2 one again');
CREATE TABLE public."../x" ("_id" integer, label text);
INSERT INTO public."../x" VALUES (1, 'x one'), (1, 'x one again');
"""

REFUSED_ORDERS = b'\xef\xbb\xbf"2","two again"\r\n"2","two once more"\r\n'


def setUpModule():
    global DB
    DB = e.Databases("e2e_rows", samples=False)
    DB.pg.psql(DB.database, SETUP_SQL)


def tearDownModule():
    if DB is not None:
        DB.close()


class RowAccountingTest(e.E2ETestCase):
    def run_session(self, name, convert, target_db=None, home=None, extra=()):
        home = home or self.home
        session = e.write_session(home.root / name, convert, DB.source_db(),
                                  target_db or DB.target_db())
        run = home.run(["session=" + str(session)] + list(extra))
        self.assertNoSecrets(run, DB.secrets())
        return session, run

    def ids(self, collection):
        return sorted(d["id"] for d in DB.mdb[collection].find())

    def test_a_source_that_fails_part_way_stores_only_what_it_read(self):
        # Row 5000 of 10000 divides by zero: COPY delivers rows 1 to 4999, then the error.
        sql = ("SELECT g AS id, 'row ' || g AS label, 100 / (5000 - g) AS q\n"
               "  FROM generate_series(1, 10000) g")
        _, run = self.run_session("fails.ulq", e.query_session(sql, "fails", "Replace"))
        self.assertExit(run, 5)
        self.assertEqual(self.ids("fails"), list(range(1, 5000)),
                         "exactly the rows read, each once\n" + run.describe())
        messages = e.messages(run.log)
        self.assertTrue(any("division by zero" in m for m in messages), run.describe())
        self.assertLogHasInOrder(run, [
            re.compile(r"^Read Data Error, at:  Row 5000\r\n.*division by zero", re.S),
            "The source failed after 4999 rows: 5001 of 10000 rows were not read.",
            e.count_line(4999, 5001), "Total Convert Records: 4999", "End Convert"])

    def test_a_query_ending_in_a_comment_converts_every_row(self):
        cases = [
            ("all rows", "SELECT id, label, n FROM public.items\n-- every item", ("All", 0, 0),
             list(range(1, ITEMS + 1))),
            ("a window", "SELECT id, label, n FROM public.items ORDER BY id -- (in order)",
             ("Part", 50, 10), list(range(11, 61))),
        ]
        for what, sql, rows, expected in cases:
            with self.subTest(what):
                _, run = self.run_session("comment.ulq",
                                          e.query_session(sql, "commented", "Replace", rows=rows))
                self.assertExit(run, 0)
                self.assertEqual(self.ids("commented"), expected, run.describe())
                self.assertLogHasInOrder(run, [e.count_line(len(expected)),
                                               "Total Convert Records: %d" % len(expected)])

    def test_two_tables_into_one_collection_replace_it_once(self):
        DB.mdb["merged"].insert_one({"id": -1, "marker": "replaced"})
        _, run = self.run_session("merged.ula", e.tables_to_collections_session(
            "public", [(True, "items", "merged"), (True, "more_items", "merged")], "Replace"))
        self.assertExit(run, 0)
        self.assertEqual(self.ids("merged"),
                         list(range(1, ITEMS + 1)) + list(range(1001, 1001 + MORE_ITEMS)))

    def test_a_query_column_subset_without_field_names_keeps_each_value_under_its_column(self):
        sql = "SELECT id, label, n FROM public.items ORDER BY id"
        _, run = self.run_session("subset.ulq", e.query_session(
            sql, "subset", "Replace", columns=[(3, "n"), (1, "id")]))
        self.assertExit(run, 0)
        documents = list(DB.mdb["subset"].find({}, {"_id": 0}))
        self.assertEqual(sorted((d["id"], d["n"]) for d in documents),
                         [(g, g * 10) for g in range(1, ITEMS + 1)])
        self.assertTrue(all(set(d) == {"id", "n"} for d in documents))

        # A value in another order of columns lands under its own column's name (a text that
        # looks like JSON is the text it is).
        sql = ("SELECT id, CASE WHEN id = 7 THEN '[not json' || ']' ELSE label END AS label, n\n"
               "  FROM public.items ORDER BY id")
        _, run = self.run_session("subset2.ulq", e.query_session(
            sql, "subset2", "Replace", columns=[(2, "label"), (1, "id")]))
        self.assertExit(run, 0)
        self.assertEqual(DB.mdb["subset2"].count_documents({"label": "[not json]", "id": 7}), 1)
        self.assertEqual(DB.mdb["subset2"].count_documents({"label": "item 8", "id": 8}), 1)

    def test_rejected_row_files_of_different_sources_never_collide(self):
        folder = self.home.rejected_folder
        public_file = folder / "orders_bad.csv"
        s2_file = folder / "s2.orders_bad.csv"

        _, run = self.run_session("public.uld",
                                  e.table_session("public", "orders", "orders", "Replace"))
        self.assertExit(run, 5)
        self.assertEqual(public_file.read_bytes(), REFUSED_ORDERS)

        _, run = self.run_session("s2.uld", e.table_session("s2", "orders", "s2orders", "Replace"))
        self.assertExit(run, 5)
        self.assertEqual(s2_file.read_bytes(), b'\xef\xbb\xbf"1","s2 one again"\r\n')
        # A clean run of s2.orders removes its own file and leaves public.orders' file alone.
        DB.pg.psql(DB.database, "DELETE FROM s2.orders WHERE label = 's2 one again';")
        _, run = self.run_session("s2.uld", e.table_session("s2", "orders", "s2orders", "Replace"))
        self.assertExit(run, 0)
        self.assertFalse(s2_file.exists())
        self.assertEqual(public_file.read_bytes(), REFUSED_ORDERS)

        # Query sessions are told apart by the session file; a clean one keeps the other's file.
        _, run = self.run_session("refusing.ulq", e.query_session(
            "SELECT * FROM public.orders", "q_orders", "Replace"))
        self.assertExit(run, 5)
        query_file = folder / "refusing.ulq_bad.csv"
        self.assertEqual(query_file.read_bytes(), REFUSED_ORDERS)
        _, run = self.run_session("clean.ulq", e.query_session(
            "SELECT * FROM s2.orders", "q_s2", "Replace"))
        self.assertExit(run, 0)
        self.assertEqual(query_file.read_bytes(), REFUSED_ORDERS)
        self.assertEqual(public_file.read_bytes(), REFUSED_ORDERS)

        # A table name with a path in it stays inside the folder.
        before = set(p for p in self.home.root.rglob("*") if p.is_file())
        _, run = self.run_session("dots.uld", e.table_session("public", "../x", "dots", "Replace"))
        self.assertExit(run, 5)
        written = set(p for p in self.home.root.rglob("*") if p.is_file()) - before
        csv = [p for p in written if p.name.endswith("_bad.csv")]
        self.assertEqual(len(csv), 1, written)
        self.assertEqual(csv[0].parent, folder)
        self.assertEqual(csv[0].read_bytes(), b'\xef\xbb\xbf"1","x one again"\r\n')

    def test_skipped_empty_items_count_nothing_and_fail_nothing(self):
        self.home.write_config_ini("[DBExport]\nNotCreateEmptyExportFile=1\n")
        _, run = self.run_session("skip.ula", e.tables_to_collections_session(
            "public", [(True, "orders", "To Be Created"), (True, "empty_items", "To Be Created"),
                       (True, "items", "To Be Created")], "Replace"))
        self.assertExit(run, 5)
        self.assertLogHasInOrder(run, [
            "Total Convert Records: %d" % (4 + ITEMS), "End Convert",
            "Total 3 tables", "Converted 3 tables", "Succeeded 2 tables", "Failed (partly) 1 tables",
            "Failed (partly) tables:", re.compile(r"^DB: .*, Table: public\.orders$")])
        self.assertTrue(e.messages(run.log)[-1].endswith("public.orders"), run.describe())

        # Many tables into one: the first table is empty, the collection is still replaced.
        DB.mdb["combined"].insert_one({"id": -1, "marker": "replaced"})
        _, run = self.run_session("skip.uls", e.similar_tables_session(
            "public", ["empty_items", "items", "more_items"], "combined", "Replace"))
        self.assertExit(run, 0)
        self.assertEqual(self.ids("combined"),
                         list(range(1, ITEMS + 1)) + list(range(1001, 1001 + MORE_ITEMS)))

    def proxied_target(self, proxy):
        return e.target_db_section(DB.mongo, DB.mongo_database, port=proxy.port, with_user=False)

    def noauth_db(self):
        return DB.mongo.noauth_client()[DB.mongo_database]

    def test_a_refused_drop_fails_the_item_and_keeps_the_old_documents(self):
        refusals = [
            ("refused", {"ok": 0.0, "errmsg": "not authorized on this database to execute "
                         "command { drop: ... }", "code": 13, "codeName": "Unauthorized"}, 5),
            ("missing", {"ok": 0.0, "errmsg": "ns not found", "code": 26,
                         "codeName": "NamespaceNotFound"}, 0),
        ]
        for what, reply, code in refusals:
            with self.subTest(what):
                target = self.noauth_db()["kept"]
                target.drop()
                target.insert_many([{"id": -i, "old": True} for i in range(1, 4)])
                with MongoProxy((DB.mongo.host, DB.mongo.noauth_port),
                                answer=lambda c, b: reply if c == "drop" else None) as proxy:
                    _, run = self.run_session(
                        "kept.uld", e.table_session("public", "items", "kept", "Replace"),
                        target_db=self.proxied_target(proxy))
                    self.assertEqual(proxy.calls.get("drop"), 1)
                self.assertExit(run, code)
                stored = sorted(d["id"] for d in target.find())
                if code:
                    self.assertEqual(stored, [-3, -2, -1], "nothing appended\n" + run.describe())
                    errors = [x.message for x in run.log if "not authorized" in x.message]
                    self.assertTrue(errors, run.describe())
                else:
                    self.assertEqual(stored, [-3, -2, -1] + list(range(1, ITEMS + 1)))

    def test_a_missed_write_concern_is_reported_and_nothing_is_sent_twice(self):
        inserts = []

        def rewrite(command, body, reply):
            if command != "insert":
                return reply
            inserts.append(reply.get("n"))
            # The third insert command (several documents by then) was stored but not replicated.
            if len(inserts) == 3:
                reply["writeConcernError"] = {"code": 64, "errmsg": "waiting for replication "
                                              "timed out"}
            return reply

        db = self.noauth_db()
        db["concern"].drop()
        with MongoProxy((DB.mongo.host, DB.mongo.noauth_port), rewrite=rewrite) as proxy:
            _, run = self.run_session("concern.uld",
                                      e.table_session("public", "items", "concern", "Replace"),
                                      target_db=self.proxied_target(proxy))
        self.assertGreater(inserts[2], 1, "the third command carried several documents")
        self.assertEqual(sorted(d["id"] for d in db["concern"].find()), list(range(1, ITEMS + 1)),
                         "every row once\n" + run.describe())
        self.assertExit(run, 5)
        self.assertTrue(any("waiting for replication timed out" in m
                            for m in e.messages(run.log)), run.describe())
        self.assertLogHasInOrder(run, [e.count_line(ITEMS), "Total Convert Records: %d" % ITEMS])
        self.assertFalse((self.home.rejected_folder / "items_bad.csv").exists())

    def test_a_settings_folder_that_cannot_be_made_is_reported_in_the_log_file(self):
        self.home.config.rmdir()
        self.home.config.write_text("a file where the settings folder should be\n")
        session = e.write_session(self.home.root / "items.uld",
                                  e.table_session("public", "items", "unreached", "Replace"),
                                  DB.source_db(), DB.target_db())
        run = self.home.run(["session=" + str(session)])
        self.assertExit(run, 1)
        errors = [x for x in run.log if x.level == "error"]
        self.assertTrue(errors and str(self.home.config) in errors[0].message, run.describe())
        self.assertNotIn("unreached", DB.mdb.list_collection_names())


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)
