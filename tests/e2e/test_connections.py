#!/usr/bin/python3
"""Connections that hold: text of a database that is not UTF-8 arrives as it was written, a TLS
target that closes the connection ends the run with its exit code and log lines (never a signal),
and a source server that stops answering during a read ends the run within the read time-out,
with the rows stored so far counted. What lands in MongoDB is read back with pymongo."""

import re
import signal
import subprocess
import sys
import time
import unittest

import e2elib as e
from mongoproxy import MongoProxy

DB = None
ITEMS = 3000

SETUP_SQL = r"""
CREATE TABLE public.items (id integer, label text, n integer);
INSERT INTO public.items SELECT g, 'item ' || g, g * 10 FROM generate_series(1, 3000) g;
"""

# Rows of 9,000 bytes leave the server one by one; at row 500 of its COPY (not of the count that
# comes first) the statement waits, and the test stops the server there.
WAITING_SQL = r"""
CREATE FUNCTION wait_in_copy(g integer, at integer) RETURNS integer LANGUAGE plpgsql VOLATILE AS $$
BEGIN
  IF g = at AND current_query() LIKE 'COPY%' THEN
    PERFORM pg_sleep(600);
  END IF;
  RETURN g;
END $$;
"""


def setUpModule():
    global DB
    DB = e.Databases("e2e_conn", samples=False)
    DB.pg.psql(DB.database, SETUP_SQL)


def tearDownModule():
    if DB is not None:
        DB.close()


def source_keys(pg, database, change=(), drop=()):
    """The "SourceDB" keys with some changed or left out."""
    changed = dict(change)
    keys = [(k, changed.pop(k, v)) for k, v in e.source_db_section(pg, database) if k not in drop]
    return keys + list(changed.items())


class ConnectionsTest(e.E2ETestCase):
    def test_text_of_a_latin1_database_arrives_as_utf8(self):
        words = ["café", "Ørsted ½", "naïve façade"]
        name = e.unique_name("e2e_latin1")
        DB.pg.psql(DB.pg.maintenance_db, "CREATE DATABASE %s TEMPLATE template0 ENCODING 'LATIN1' "
                   "LC_COLLATE 'C' LC_CTYPE 'C';" % name)
        try:
            DB.pg.psql(name, "SET client_encoding TO 'UTF8';\n"
                       "CREATE TABLE words (id integer, word text);\n"
                       + "".join("INSERT INTO words VALUES (%d, '%s');\n" % (i + 1, w)
                                 for i, w in enumerate(words)))
            # "Use Unicode" off, and a section of a file that does not have the key.
            for what, source in [("UseUnicode=0", source_keys(DB.pg, name, {"UseUnicode": "0"})),
                                 ("no UseUnicode", source_keys(DB.pg, name, drop={"UseUnicode"}))]:
                with self.subTest(what):
                    collection = "words_%d" % len(what)
                    session = e.write_session(
                        self.home.root / "latin1.uld",
                        e.table_session("public", "words", collection, "Replace"), source,
                        DB.target_db())
                    run = self.home.run(["session=" + str(session)])
                    self.assertNoSecrets(run, DB.secrets())
                    self.assertExit(run, 0)
                    stored = [d["word"] for d in DB.mdb[collection].find().sort("id")]
                    self.assertEqual(stored, words, run.describe())
        finally:
            DB.pg.drop_database(name)

    def test_a_tls_target_that_closes_the_connection_ends_the_run_with_its_exit_code(self):
        cert, key = self.home.root / "cert.pem", self.home.root / "key.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                        "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1", "-subj",
                        "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
                        "-keyout", str(key), "-out", str(cert)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # attempts: the reconnect attempts of the target; 0 makes the run end at the break.
        for attempts in (0, None):
            with self.subTest(reconnect_attempts=attempts):
                self.check_closed_tls_target(cert, key, attempts)

    def check_closed_tls_target(self, cert, key, attempts):
        inserts = []

        def rewrite(command, body, reply):
            # The first insert command is answered, and then the connection closed: the program
            # writes its next command into a connection the other side has left.
            if command == "insert":
                inserts.append(reply.get("n"))
                if len(inserts) == 1:
                    return MongoProxy.CLOSE
            return reply

        noauth = DB.mongo.noauth_client()
        home = self.new_home("attempts_%s" % attempts)
        try:
            with MongoProxy((DB.mongo.host, DB.mongo.noauth_port), rewrite=rewrite,
                            tls=(str(cert), str(key))) as proxy:
                target = e.target_db_section(DB.mongo, DB.mongo_database, port=proxy.port,
                                             with_user=False)
                target += [("UseTLS", "1"), ("TLSCAFile", str(cert))]
                if attempts is not None:
                    target.append(("ReconnectAttempts", str(attempts)))
                session = e.write_session(home.root / "closed.uld",
                                          e.table_session("public", "items", "closed", "Replace"),
                                          DB.source_db(), target)
                run = home.run(["session=" + str(session)])
            stored = sorted(d["id"] for d in noauth[DB.mongo_database]["closed"].find())
            messages = e.messages(run.log)
            if attempts is None:
                # The connection is made again and the run goes on: every row once.
                self.assertExit(run, 0)
                self.assertEqual(stored, list(range(1, ITEMS + 1)), run.describe())
                self.assertEqual(len([m for m in messages if "connected again" in m]), 1)
                return
            self.assertEqual(len(inserts), 1, run.describe())
            self.assertExit(run, 5)
            self.assertEqual(stored, list(range(1, len(stored) + 1)), "rows in order, each once")
            self.assertLess(len(stored), ITEMS)
            counts = [m for m in messages if e.COUNT_LINE.match(m)]
            self.assertTrue(counts, run.describe())
            self.assertEqual(int(e.COUNT_LINE.match(counts[-1]).group(1)), len(stored),
                             "the stored rows are the converted ones\n" + run.describe())
            self.assertLogHasInOrder(run, ["Total Convert Records: %d" % len(stored),
                                           "End Convert"])
        finally:
            noauth.drop_database(DB.mongo_database)
            noauth.close()

    def test_a_source_server_stopped_during_a_read_ends_the_run_within_the_read_timeout(self):
        own = e.OwnPostgres()
        started = None
        try:
            database = own.pg.maintenance_db
            own.pg.psql(database, WAITING_SQL)
            sql = ("SELECT g AS id, repeat('x', 9000) AS pad, wait_in_copy(g, 500) AS w\n"
                   "  FROM generate_series(1, 1000) g")
            source = source_keys(own.pg, database, {"ReadTimeout": "2"})
            session = e.write_session(self.home.root / "stopped.ulq",
                                      e.query_session(sql, "stopped", "Replace"), source,
                                      DB.target_db())
            started = self.home.start(["session=" + str(session)])
            # The statement waits at row 500: then the server stops, all of it.
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and started.proc.poll() is None:
                waiting = own.pg.query(database, "SELECT count(*) FROM pg_stat_activity WHERE "
                                       "application_name = 'Vodrelle' AND wait_event = 'PgSleep'")
                if waiting[0][0]:
                    break
                time.sleep(0.1)
            self.assertIsNone(started.proc.poll(), "the run ended before the server stopped")
            own.send_signal(signal.SIGSTOP)
            stopped_at = time.monotonic()
            run = started.finish(timeout=60)
            elapsed = time.monotonic() - stopped_at
        finally:
            if started is not None and started.proc.poll() is None:
                started.proc.kill()  # the run this test started, should it still be going
                started.proc.wait()
            own.close()
        self.assertNoSecrets(run, DB.secrets() + [own.pg.password])
        self.assertExit(run, 5)
        # Two seconds of silence, then the item ends: not minutes, not hours.
        self.assertLess(elapsed, 30, run.describe())
        messages = e.messages(run.log)
        self.assertTrue(any("The database server did not answer within 2 s" in m
                            for m in messages), run.describe())
        failed = [re.match(r"^The source failed after (\d+) rows: (\d+) of 1000 rows were not "
                           r"read\.$", m) for m in messages]
        failed = [m for m in failed if m]
        self.assertTrue(failed, run.describe())
        read = int(failed[0].group(1))
        self.assertEqual(int(failed[0].group(2)), 1000 - read)
        self.assertTrue(400 < read < 500, run.describe())
        self.assertEqual(sorted(d["id"] for d in DB.mdb["stopped"].find()),
                         list(range(1, read + 1)), "every row read is stored, once")
        self.assertLogHasInOrder(run, [e.count_line(read, 1000 - read),
                                       "Total Convert Records: %d" % read, "End Convert"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)
