"""Runs that are interrupted: a target that goes away and comes back (or not), termination signals
and a resumed run, a rejected-row file that cannot be written, two runs at once on one collection.
The target's faults come from mongoproxy.py (a proxy of the test's own, in front of the test
FerretDB): it loses the answer of a chosen insert command - the server has stored its documents -
and goes away as a killed server does. Every row must end up stored exactly once, in the
rejected-row file, or counted as not converted, and the log and exit code must say which."""

import csv
import io
import os
import re
import signal
import subprocess
import threading
import time
import unittest

import e2elib as e
from mongoproxy import MongoProxy

DB = None

ROWS = 20000
# Every 1000th row repeats the "_id" of the row before it: the target refuses it.
REFUSED = list(range(1000, ROWS + 1, 1000))

SETUP_SQL = r"""
CREATE TABLE public.big (id integer PRIMARY KEY, label text, n integer);
INSERT INTO public.big SELECT g, 'row ' || g, g * 10 FROM generate_series(1, 20000) g;
CREATE TABLE public.keyed ("_id" integer, id integer NOT NULL, label text);
CREATE UNIQUE INDEX keyed_id ON public.keyed (id);
INSERT INTO public.keyed
  SELECT CASE WHEN g % 1000 = 0 THEN g - 1 ELSE g END, g, 'row ''' || g || ''', "x"'
    FROM generate_series(1, 20000) g;
-- A key of two columns whose texts need quoting in a statement.
CREATE TABLE public.texts (name text NOT NULL, n integer NOT NULL, id integer,
                           PRIMARY KEY (name, n));
INSERT INTO public.texts
  SELECT (ARRAY['it''s', 'back\slash', 'comma, here', 'per%cent', E'line\nbreak', ''])[g % 6 + 1],
         g / 6, g
    FROM generate_series(1, 300) g;
CREATE TABLE public.dups ("_id" integer, label text);
INSERT INTO public.dups VALUES (1, 'one'), (1, 'one again'), (2, 'two'), (2, 'two again');
"""


def setUpModule():
    global DB
    DB = e.Databases("e2e_stop", samples=False)
    DB.pg.psql(DB.database, SETUP_SQL)


def tearDownModule():
    if DB is not None:
        DB.close()


def reconnect_lines(run):
    return [m for m in e.messages(run.log)
            if re.match(r"^The connection to .* broke \(.*\); connected again after", m)]


class InterruptionsTest(e.E2ETestCase):
    def target(self, proxy, attempts=None):
        keys = e.target_db_section(DB.mongo, DB.mongo_database, port=proxy.port, with_user=False)
        if attempts is not None:
            keys.append(("ReconnectAttempts", str(attempts)))
        return keys

    def session(self, name, convert, proxy, attempts=None, home=None):
        return e.write_session((home or self.home).root / name, convert, DB.source_db(),
                               self.target(proxy, attempts))

    def direct_session(self, name, convert, home=None):
        """The same session with the target reached directly (its proxy gone)."""
        return e.write_session((home or self.home).root / name, convert, DB.source_db(),
                               e.target_db_section(DB.mongo, DB.mongo_database,
                                                   port=DB.mongo.noauth_port, with_user=False))

    def start(self, session, log_name, home=None, extra=()):
        """Starts the program without waiting; finish() waits for it."""
        home = home or self.home
        log_path = home.root / log_name
        args = ["session=" + str(session)] + list(extra) + ["logfile=" + str(log_path)]
        proc = subprocess.Popen([e.program_path()] + args, env=home.env(), cwd=str(home.root),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        return proc, args, log_path, home

    def finish(self, started):
        proc, args, log_path, home = started
        try:
            out, err = proc.communicate(timeout=e.PROGRAM_TIMEOUT)
        except subprocess.TimeoutExpired:
            proc.kill()
            out, err = proc.communicate()
        run = e.Run(args, proc.returncode, out.decode("utf-8", "replace"),
                    err.decode("utf-8", "replace"), log_path, home)
        self.assertNoSecrets(run, DB.secrets())
        return run

    def collection(self, name):
        target = DB.mongo.noauth_client()[DB.mongo_database][name]
        target.drop()
        return target

    def ids(self, target):
        return sorted(d["id"] for d in target.find({}, {"id": 1}))

    def rejected_ids(self, name):
        path = self.home.rejected_folder / name
        if not path.exists():
            return []
        text = path.read_bytes().decode("utf-8-sig")
        self.assertTrue(text == "" or text.endswith("\r\n"), "a row cut short: %r" % text[-80:])
        return sorted(int(row[1]) for row in csv.reader(io.StringIO(text)))

    def test_a_target_that_breaks_off_and_comes_back_gets_every_row_once(self):
        def late(command, count):
            if command == "insert" and count == 4:
                time.sleep(3)  # stored at once, answered after the read time-out
            return None

        cases = [
            # what, crash hook, extra TargetDB keys, reconnect reason
            ("killed and restarted", lambda c, n: 1.0 if c == "insert" and n == 4 else None, [],
             "invalid response"),
            ("an answer later than the read time-out", late, [("ReadTimeout", "1")], "no reply from"),
        ]
        for what, crash, keys, reason in cases:
            with self.subTest(what):
                target = self.collection("restarted")
                home = self.new_home(what.replace(" ", "_"))
                with MongoProxy((DB.mongo.host, DB.mongo.noauth_port), crash=crash) as proxy:
                    session = e.write_session(
                        home.root / "restarted.uld",
                        e.table_session("public", "big", "restarted", "Replace"),
                        DB.source_db(), self.target(proxy) + keys)
                    run = self.finish(self.start(session, "restarted.log", home=home))
                self.assertExit(run, 0)
                self.assertEqual(self.ids(target), list(range(1, ROWS + 1)), run.describe())
                lines = reconnect_lines(run)
                self.assertEqual(len(lines), 1, run.describe())
                self.assertIn(reason, lines[0].lower())
                self.assertFalse(any("not connected" in m for m in e.messages(run.log)))
                self.assertLogHasInOrder(run, [e.item_lines("", "", ROWS)[2],
                                               "Total Convert Records: %d" % ROWS])

    def test_a_target_gone_for_good_leaves_every_row_stored_or_counted_never_both(self):
        for table, key in [("big", "id"), ("texts", "name, n")]:
            with self.subTest(table):
                self.check_gone_for_good(table, key, self.new_home(table))

    def check_gone_for_good(self, table, key, home):
        target = self.collection("gone")
        order = [r[0] for r in DB.pg.query(DB.database,
                                           "SELECT id FROM public.%s ORDER BY %s" % (table, key))]
        convert = e.table_session("public", table, "gone", "Replace")
        with MongoProxy((DB.mongo.host, DB.mongo.noauth_port),
                        crash=lambda c, n: -1 if c == "insert" and n == 4 else None) as proxy:
            session = self.session("gone.uld", convert, proxy, attempts=2, home=home)
            run = self.finish(self.start(session, "gone.log", home=home))
        self.assertExit(run, 5)
        stored = self.ids(target)
        self.assertEqual(len(stored), len(set(stored)), "a row stored twice")
        # The fourth command was stored although its answer never came: those rows are counted
        # as not converted, so the log must not count them as converted.
        counts = [m for m in e.messages(run.log) if e.COUNT_LINE.match(m)]
        self.assertEqual(len(counts), 1, run.describe())
        converted, not_converted = (int(n or 0) for n in e.COUNT_LINE.match(counts[0]).groups())
        self.assertEqual(converted + not_converted, len(order), run.describe())
        self.assertGreater(len(stored), converted, "the unconfirmed command was stored")
        self.assertLessEqual(set(order[:converted]), set(stored), run.describe())
        self.assertTrue(any("could not be made again in 2 attempts" in m
                            for m in e.messages(run.log)), run.describe())
        self.assertFalse((home.rejected_folder / (table + "_bad.csv")).exists())
        # The resumed run (target back) removes what was stored unconfirmed and goes on.
        session = self.direct_session("gone.uld", convert, home=home)
        resumed = home.run(["session=" + str(session), "resume=1"], log_name="gone2.log")
        self.assertExit(resumed, 0)
        self.assertEqual(self.ids(target), sorted(order), resumed.describe())

    def test_sigterm_stops_cleanly_and_a_resumed_run_adds_every_row_once(self):
        # "_id" comes from a column and repeats every 1000th row; the table's unique key is id.
        target = self.collection("stopped")
        started = []

        def crash(command, count):
            if command == "insert" and count == 14:
                started[0][0].send_signal(signal.SIGTERM)
            return None

        with MongoProxy((DB.mongo.host, DB.mongo.noauth_port), crash=crash) as proxy:
            session = self.session("stopped.uld",
                                   e.table_session("public", "keyed", "stopped", "Replace"), proxy)
            started.append(self.start(session, "stopped.log"))
            run = self.finish(started[0])
        self.assertExit(run, 143)
        stored = self.ids(target)
        self.assertGreater(len(stored), 0, run.describe())
        self.assertLess(len(stored), ROWS - len(REFUSED), "the run was not stopped mid-way")
        last = max(stored)
        # Stored: exactly the rows up to the last one, less the refused ones, which are all in
        # the rejected-row file, complete.
        refused_so_far = [i for i in REFUSED if i <= last]
        self.assertTrue(refused_so_far, "the run was stopped before the first refused row")
        self.assertEqual(stored, [i for i in range(1, last + 1) if i not in refused_so_far])
        self.assertEqual(self.rejected_ids("keyed_bad.csv"), refused_so_far, run.describe())
        self.assertLogHasInOrder(run, [
            "Stopped",
            re.compile(r"^Resume point: \d+ rows of this item are stored or reported in this run; "
                       r"a run with resume=1 goes on after the row with the key \(id\) = \((\d+)\)$"),
            "End Convert",
            "The run was stopped by SIGTERM (exit code 143)."])
        point = [m for m in e.messages(run.log) if m.startswith("Resume point")][0]
        self.assertTrue(point.endswith("= (%d)" % last), point)

        session = self.direct_session("stopped.uld",
                                      e.table_session("public", "keyed", "stopped", "Replace"))
        resumed = self.home.run(["session=" + str(session), "resume=1"], log_name="resumed.log")
        self.assertExit(resumed, 5)  # the refused rows after the break
        self.assertLogHasInOrder(resumed, ["Resumed after the row with the key (%d)" % last])
        self.assertEqual(self.ids(target), [i for i in range(1, ROWS + 1) if i not in REFUSED],
                         resumed.describe())
        self.assertEqual(self.rejected_ids("keyed_bad.csv"), REFUSED, resumed.describe())
        self.assertFalse(any("Resume point" in m for m in e.messages(resumed.log)))

        again = self.home.run(["session=" + str(session), "resume=1"], log_name="again.log")
        self.assertExit(again, 2)
        self.assertTrue(any("nothing to resume" in m for m in e.messages(again.log)),
                        again.describe())

    def test_an_item_without_key_or_id_column_is_not_resumed_by_guess(self):
        target = self.collection("nokey")
        started = []

        def crash(command, count):
            if command == "insert" and count == 3:
                started[0][0].send_signal(signal.SIGINT)
            return None

        sql = "SELECT id, label FROM public.big"
        with MongoProxy((DB.mongo.host, DB.mongo.noauth_port), crash=crash) as proxy:
            session = self.session("nokey.ulq", e.query_session(sql, "nokey", "Replace"), proxy)
            started.append(self.start(session, "nokey.log"))
            run = self.finish(started[0])
        self.assertExit(run, 130)
        stored = len(self.ids(target))
        self.assertTrue(any(m.startswith("This item cannot be resumed") for m in
                            e.messages(run.log)), run.describe())
        session = self.direct_session("nokey.ulq", e.query_session(sql, "nokey", "Replace"))
        resumed = self.home.run(["session=" + str(session), "resume=1"], log_name="nokey2.log")
        self.assertExit(resumed, 5)
        self.assertTrue(any("The item cannot be resumed" in m for m in e.messages(resumed.log)),
                        resumed.describe())
        self.assertEqual(len(self.ids(target)), stored, "nothing added by guess")

    def test_resume_values_that_cannot_be_used_are_refused_before_logon(self):
        session = e.write_session(self.home.root / "never.uld",
                                  e.table_session("public", "big", "never", "Replace"),
                                  DB.source_db(), DB.target_db())
        for value, message in [("2", "the value must be 1"), ("yes", "the value must be 1"),
                               ("1", "nothing to resume")]:
            with self.subTest(value):
                run = self.home.run(["session=" + str(session), "resume=" + value])
                self.assertExit(run, 2)
                self.assertTrue(any(message in m for m in e.messages(run.log)), run.describe())

    def test_a_second_signal_ends_the_process_at_once(self):
        self.collection("twice")
        held = threading.Event()

        def crash(command, count):
            if command == "insert" and count == 2:
                held.set()
                time.sleep(20)  # the answer the first signal waits for
            return None

        with MongoProxy((DB.mongo.host, DB.mongo.noauth_port), crash=crash) as proxy:
            started = self.start(self.session("twice.uld",
                                              e.table_session("public", "big", "twice"), proxy),
                                 "twice.log")
            proc = started[0]
            try:
                self.assertTrue(held.wait(60), "the run never wrote")
                proc.send_signal(signal.SIGTERM)
                time.sleep(0.5)
                self.assertIsNone(proc.poll(), "the first signal must let the run finish its "
                                  "batch")
                proc.send_signal(signal.SIGTERM)
                proc.wait(timeout=10)
            finally:
                if proc.poll() is None:
                    proc.kill()
            run = self.finish(started)
        self.assertEqual(run.returncode, -signal.SIGTERM, run.describe())
        self.assertIn("send the signal again to end at once", run.stderr)

    def test_a_second_run_on_the_same_collection_is_refused_at_once(self):
        target = self.collection("shared")
        held = threading.Event()

        def crash(command, count):
            if command == "insert" and count == 2:
                held.set()
                time.sleep(4)  # the first run waits for its answer while the second starts
            return None

        with MongoProxy((DB.mongo.host, DB.mongo.noauth_port), crash=crash) as proxy:
            convert = e.table_session("public", "big", "shared", "Append")
            first = self.start(self.session("first.uld", convert, proxy), "first.log")
            self.assertTrue(held.wait(60), "the first run never wrote")
            second = self.finish(self.start(self.session("second.uld", convert, proxy),
                                            "second.log"))
            first_run = self.finish(first)
        self.assertExit(second, 5)
        self.assertTrue(any(re.search(r'Another run on this machine is writing to the collection '
                                      r'"shared" .*\(held by process %d, the session ' %
                                      first[0].pid, m) for m in e.messages(second.log)),
                        second.describe())
        self.assertExit(first_run, 0)
        self.assertEqual(self.ids(target), list(range(1, ROWS + 1)), first_run.describe())


class RejectedRowFileTest(e.E2ETestCase):
    """Rows the target refuses when the rejected-row file cannot take them: the item fails, the
    rows are in the log, the reason too."""

    def cases(self):
        """(what, prepare the home, whether the refused rows reach the log one by one)"""
        def folder_is_a_file(home):
            home.rejected_folder.write_text("not a folder\n")

        def folder_without_permission(home):
            home.rejected_folder.mkdir()
            home.rejected_folder.chmod(0o500)

        def full_filesystem(home):
            home.rejected_folder.mkdir()
            subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4k", "tmpfs",
                            str(home.rejected_folder)], check=True)
            self.addCleanup(subprocess.run, ["umount", str(home.rejected_folder)])
            fd = os.open(str(home.rejected_folder / "filler"), os.O_WRONLY | os.O_CREAT)
            try:
                while os.write(fd, b"x" * 512) > 0:
                    pass
            except OSError:
                pass  # full
            finally:
                os.close(fd)
        # The folder cannot be made: the item fails before its first row, nothing is stored.
        yield "a file where the folder should be", folder_is_a_file, False
        if os.geteuid() == 0:
            yield "a full file system", full_filesystem, True
        else:
            yield "a folder without write permission", folder_without_permission, True

    def test_refused_rows_the_file_cannot_take_fail_the_item_and_stay_in_the_log(self):
        for what, prepare, rows_in_log in self.cases():
            with self.subTest(what):
                home = self.new_home(what.replace(" ", "_"))
                prepare(home)
                DB.mdb["dups"].drop()
                session = e.write_session(home.root / "dups.uld",
                                          e.table_session("public", "dups", "dups", "Replace"),
                                          DB.source_db(), DB.target_db())
                run = home.run(["session=" + str(session)])
                self.assertExit(run, 5)
                messages = e.messages(run.log)
                self.assertFalse(any("Please see the Bad File" in m for m in messages))
                if not rows_in_log:
                    self.assertIn('Cannot create "%s": Not a directory' % home.rejected_folder,
                                  messages, run.describe())
                    self.assertEqual(DB.mdb["dups"].count_documents({}), 0)
                    continue
                self.assertTrue(any(re.search(r"2 rejected rows could not be written to the "
                                              r"rejected-row file .*dups_bad\.csv \(.+\)", m)
                                    for m in messages), run.describe())
                for row in ['"1","one again"', '"2","two again"']:
                    self.assertIn("Rejected row not written to the rejected-row file: " + row,
                                  messages, run.describe())
                self.assertEqual(DB.mdb["dups"].count_documents({}), 2)

if __name__ == "__main__":
    unittest.main()
