#!/usr/bin/python3
"""Rows that MongoDB refuses: a table with repeated values in its column "_id". The refused rows
go to the rejected-row file, are counted and logged, and everything else is stored. The same input
gives the same counts, the same rejected-row file and the same log lines (time stamps and elapsed
times aside) whether the writer sends one row per insert command ("[MongoWrite] BatchSize=1" in
config.ini), a thousand, or its default."""

import re
import sys
import unittest

import e2elib as e

DB = None

BOM = b"\xef\xbb\xbf"


def setUpModule():
    global DB
    DB = e.Databases("e2e_rejected")


def tearDownModule():
    if DB is not None:
        DB.close()


def rejected_line(values):
    """One row of the rejected-row file: every value quoted (quotes doubled), a carriage return
    turned into a blank and a line feed removed, separated by commas, CR LF at the end."""
    def quote(v):
        return '"' + str(v).replace('"', '""').replace("\r", " ").replace("\n", "") + '"'
    return (",".join(quote(v) for v in values) + "\r\n").encode("utf-8")


DUP_MESSAGE = re.compile(r"E11000|duplicate key", re.I)


class RejectedRowsTest(e.E2ETestCase):
    def run_dups(self, name, batch_size, errors_to_allow):
        home = self.new_home(name)
        if batch_size is not None:
            home.write_config_ini("[MongoWrite]\nBatchSize=%d\n" % batch_size)
        session = e.write_session(
            home.root / "dups.uld",
            e.table_session("e2e", "dups", "dups", "Replace", errors_to_allow=errors_to_allow),
            DB.source_db(), DB.target_db())
        run = home.run(["session=" + str(session)])
        self.assertNoSecrets(run, DB.secrets())
        documents = sorted(DB.mdb["dups"].find(), key=lambda d: (d["_id"], d["label"]))
        # A table outside the default schema: its file is named by schema and table.
        bad_file = home.rejected_folder / "e2e.dups_bad.csv"
        return run, session, documents, bad_file

    def check_run(self, run, session, documents, bad_file, rejected, stored_positions, stopped):
        """stopped: the maximum error count that ended the item, or None."""
        self.assertExit(run, 5)
        rows = e.dups_rows()
        # The documents: exactly the rows that were not refused, with their own values.
        expected = sorted(({"_id": rows[p - 1][0], "label": rows[p - 1][1], "n": rows[p - 1][2]}
                           for p in stored_positions), key=lambda d: (d["_id"], d["label"]))
        self.assertEqual(len(documents), len(expected))
        self.assertEqual(documents, expected)

        # The rejected-row file holds the refused rows, in order.
        self.assertTrue(bad_file.exists(), "no rejected-row file %s\n%s" % (bad_file,
                                                                           run.describe()))
        self.assertEqual(bad_file.read_bytes(),
                         BOM + b"".join(rejected_line(rows[p - 1]) for p in rejected))

        # The log: one error entry per refused row, naming its row and the server's reason, then
        # the pointer to the rejected-row file and the closing lines.
        got = e.messages(run.log)
        self.assertEqual(got[:2], [str(session), "Start Convert"], run.describe())
        errors = [m for m in got if DUP_MESSAGE.search(m)]
        self.assertEqual(len(errors), len(rejected), run.describe())
        for message, position in zip(errors, rejected):
            self.assertRegex(message, r"\bRow %d\b" % position)
        tail = ([re.compile("^" + re.escape("Maxinum error count (%d) exceeded. " % stopped) + "$")]
                if stopped else [])
        tail += [re.compile(r"^On record index \d+, Please see the Bad File: %s\.$"
                            % re.escape(str(bad_file)))]
        tail += e.item_lines("From Table: e2e.dups", "To Collection: dups",
                             len(stored_positions), errors=len(rejected))
        tail += ["Total Convert Records: %d" % len(stored_positions), "End Convert"]
        self.assertLogHasInOrder(run, ["Start Convert"] + tail)
        last_error = max(i for i, m in enumerate(got) if DUP_MESSAGE.search(m))
        self.assertEqual(len(got) - last_error - 1, len(tail), "unexpected lines after the errors\n"
                         + run.describe())

    def compare_runs(self, runs):
        """The runs' log texts (without time stamps, elapsed times and their own folders) and
        rejected-row files are identical."""
        (name0, (run0, _, docs0, bad0)), others = runs[0], runs[1:]
        log0 = e.masked_log(run0.log_text, [(str(run0.home.root), "<HOME>")])
        for name, (run, _, docs, bad) in others:
            with self.subTest(compared=(name0, name)):
                self.assertEqual(e.masked_log(run.log_text, [(str(run.home.root), "<HOME>")]),
                                 log0)
                self.assertEqual(bad.read_bytes(), bad0.read_bytes())
                self.assertEqual(docs, docs0)

    def test_refused_rows_are_the_same_for_every_batch_size(self):
        rejected = [p for p, _, _ in e.DUP_ROWS]
        stored = [p for p in range(1, 2501) if p not in rejected]
        runs = []
        for name, batch_size in [("batch1", 1), ("batch1000", 1000), ("default", None)]:
            result = self.run_dups(name, batch_size, errors_to_allow=0)
            with self.subTest(batch_size=batch_size):
                self.check_run(*result, rejected, stored, stopped=None)
            runs.append((name, result))
        self.compare_runs(runs)

    def test_maximum_error_count_stops_at_the_same_row_for_every_batch_size(self):
        # Two refused rows are tolerated; the third (row 1000) stops the item before row 1001.
        rejected = [3, 4, 1000]
        stored = [p for p in range(1, 1000) if p not in rejected]
        runs = []
        for name, batch_size in [("batch1", 1), ("batch1000", 1000)]:
            result = self.run_dups(name, batch_size, errors_to_allow=2)
            with self.subTest(batch_size=batch_size):
                self.check_run(*result, rejected, stored, stopped=2)
            runs.append((name, result))
        self.compare_runs(runs)


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)
