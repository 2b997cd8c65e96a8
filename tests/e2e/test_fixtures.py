#!/usr/bin/python3
"""The ground the end-to-end tests stand on, checked without the program: the sample databases load
into a fresh database of the test server with the rows their scripts hold, the derived tables are
what the conversion tests expect, session files carry passwords in the stored form, and the log
reader takes the program's line format apart."""

import sys
import unittest

import e2elib as e
from scramble import des_ecb_encrypt, scramble_password, unscramble_password


class SampleDatabasesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pg = e.Postgres()
        cls.database = e.unique_name("e2e_fixtures")
        e.load_sample_databases(cls.pg, cls.database)

    @classmethod
    def tearDownClass(cls):
        cls.pg.drop_database(cls.database)

    def counts(self, schema, tables):
        return {t: self.pg.query(self.database, 'SELECT count(*) FROM "%s"."%s"' % (schema, t))[0][0]
                for t in tables}

    def test_chinook_loads_into_its_own_database_name(self):
        self.assertEqual(self.counts("public", e.CHINOOK_COUNTS), e.CHINOOK_COUNTS)
        # The script's own database name was rewritten: no database "chinook" was made.
        rows = self.pg.query(self.pg.maintenance_db,
                             "SELECT datname FROM pg_database WHERE datname = 'chinook'")
        self.assertEqual(rows, [])

    def test_northwind_loads_into_its_own_schema(self):
        self.assertEqual(self.counts("northwind", e.NORTHWIND_COUNTS), e.NORTHWIND_COUNTS)
        tables = self.pg.query(self.database,
                               "SELECT table_name FROM information_schema.tables "
                               "WHERE table_schema = 'northwind' ORDER BY 1")
        self.assertEqual([t for (t,) in tables], sorted(e.NORTHWIND_COUNTS))

    def test_invoice_tables_split_chinook_invoices_by_year(self):
        counts = self.counts("e2e", ["invoice_%d" % y for y in e.INVOICE_YEARS])
        self.assertEqual(sum(counts.values()), e.CHINOOK_COUNTS["invoice"])
        self.assertTrue(all(c > 0 for c in counts.values()), counts)
        for year in e.INVOICE_YEARS:
            wrong = self.pg.query(
                self.database,
                "SELECT count(*) FROM e2e.invoice_%d WHERE extract(year FROM invoice_date) <> %d"
                % (year, year))[0][0]
            self.assertEqual(wrong, 0)
        columns = self.pg.query(
            self.database,
            "SELECT count(DISTINCT string_agg) FROM (SELECT string_agg(column_name || ' ' || "
            "data_type, ',' ORDER BY ordinal_position) FROM information_schema.columns "
            "WHERE table_schema = 'e2e' AND table_name LIKE 'invoice_%' GROUP BY table_name) s")
        self.assertEqual(columns[0][0], 1, "the yearly tables do not share one column list")

    def test_dups_table_reads_in_insertion_order_with_repeated_ids(self):
        rows = self.pg.query(self.database, 'SELECT "_id", label, n FROM e2e.dups')
        self.assertEqual([tuple(r) for r in rows], e.dups_rows())
        ids = [r[0] for r in rows]
        self.assertEqual(len(ids) - len(set(ids)), len(e.DUP_ROWS))
        # Each repeated value appears after its first occurrence.
        first = {}
        for position, value in enumerate(ids, 1):
            first.setdefault(value, position)
        for position, dup_id, _ in e.DUP_ROWS:
            self.assertLess(first[dup_id], position)
            self.assertEqual(ids[position - 1], dup_id)

    def test_types_table_has_one_column_per_value_kind(self):
        types, rows = e.pg_rows_as_text(self.pg, self.database, "e2e", "types",
                                        ["id", "big", "stamped", "doc"], order_by="id")
        self.assertEqual(types["big"], "bigint")
        self.assertEqual(types["doc"], "jsonb")
        self.assertEqual(len(rows), 41)
        self.assertGreater(int(rows[0][1]), 2 ** 53, "big must not fit a double exactly")
        self.assertEqual(rows[-1][1:], (None, None, None))


class SupportTest(unittest.TestCase):
    def test_des_matches_the_published_example(self):
        self.assertEqual(des_ecb_encrypt(bytes.fromhex("133457799BBCDFF1"),
                                         bytes.fromhex("0123456789ABCDEF")).hex(),
                         "85e813540f0ab405")

    def test_password_scrambling_vectors(self):
        # Made with the openssl command line (DES-ECB, key "C0725085", zero padding).
        cases = [("secret", "3393352e30d2523b"), ("password", "2f9cfc2823ff1c91"),
                 ("Pässwörd9", "ca594eb10bd6d691b41ec6e28c1a609c"),
                 ("123456789", "1fb17cbbe8474308b41ec6e28c1a609c"), ("", ""),
                 # beyond U+00FF: the UTF-8 bytes, behind a marker
                 ("пароль", "utf8:ac085fe30d0556147c708f21bba58963"),
                 ("Łx", "utf8:aed5fae50688ef55")]
        for plain, stored in cases:
            self.assertEqual(scramble_password(plain), stored, plain)
            if stored:
                self.assertEqual(unscramble_password(stored), plain)

    def test_chinook_rewrite_guards_the_script_layout(self):
        script = e.chinook_script_for("e2e_x")
        self.assertIn("CREATE DATABASE e2e_x;", script)
        self.assertIn("\n\\c e2e_x\n", script)
        self.assertNotIn("chinook;", script.split("Create Tables")[0])

    def test_log_reader_splits_stamped_lines_and_continuations(self):
        text = ("[2021-03-05 14:03:07:250] [info]\t/tmp/a.uld\r\n"
                "[2021-03-05 14:03:07:251] Start Convert\r\n"
                "[2021-03-05 14:03:08:000] Write Data Error, at:  Row 3\r\n"
                "Col: 0  Value: 2  Length: 1\r\n"
                "[2021-03-05 14:03:09:999] 97 records    Elapsed: 00:00:04.120.  3 rows can not "
                "convert.\r\n")
        entries = e.parse_log(text)
        self.assertEqual([x.level for x in entries], ["info", None, None, None])
        self.assertEqual(entries[0].message, "/tmp/a.uld")
        self.assertEqual(entries[2].message, "Write Data Error, at:  Row 3\r\nCol: 0  Value: 2  Length: 1")
        m = e.COUNT_LINE.match(entries[3].message)
        self.assertEqual((m.group(1), m.group(2)), ("97", "3"))
        self.assertEqual(e.masked_log(text).count("[TIME] "), 4)
        self.assertIn("Elapsed: ELAPSED.  3 rows", e.masked_log(text))
        for bad in ["[2021-03-05 14:03:07.250] x\r\n", "no stamp\r\n",
                    "[2021-03-05 14:03:07:250] no line end"]:
            with self.assertRaises(AssertionError, msg=bad):
                e.parse_log(bad)

    def test_value_comparison_rules(self):
        import datetime
        from bson.int64 import Int64
        absent = e.field({}, "x")
        cases = [
            ("integer", "5", Int64(5), True),
            ("integer", "5", 5.0, True),
            ("numeric", "12.50", 12.5, True),
            ("numeric", "12.50", "12.5", True),       # decimal text when stored as a string
            ("numeric", "12.50", 12.51, False),
            ("character varying", "0171", Int64(171), False),  # a code keeps its leading zero
            ("character varying", "0171", "0171", True),
            ("character varying", "abc", "abd", False),
            ("boolean", "true", True, True),
            ("boolean", "false", True, False),
            ("timestamp without time zone", "2021-01-01 10:00:00.5",
             datetime.datetime(2021, 1, 1, 10, 0, 0, 500000), True),
            ("timestamp with time zone", "2021-01-01 10:00:00+02",
             datetime.datetime(2021, 1, 1, 8, 0, 0), True),
            ("timestamp with time zone", "2021-01-01 10:00:00+02",
             datetime.datetime(2021, 1, 1, 10, 0, 0), False),
            ("timestamp without time zone", "2021-01-01 10:00:00", "2021-01-01T10:00:00", False),
            ("date", "2021-01-02", "2021-01-02", True),
            ("jsonb", '{"a": [1, 2]}', {"a": [1, 2]}, True),
            ("text", None, absent, True),
            ("text", "", absent, False),              # an empty text is no NULL
            ("text", "", "", True),
            ("text", "x", absent, False),
            ("text", None, "x", False),
            ("bytea", "\\x0aff", b"\x0a\xff", True),
            ("bytea", "\\x0aff", "0AFF", False),
            ("bytea", "\\x", b"", True),
        ]
        for pg_type, text, value, expected in cases:
            self.assertEqual(e.same_value(pg_type, text, value), expected, (pg_type, text, value))


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)
