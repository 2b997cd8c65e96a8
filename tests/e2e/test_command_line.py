#!/usr/bin/python3
"""The command line itself: --help and --version, how parameters are read, what the log file says
when the session file is missing, not a session file or cannot be loaded, when an item fails, and
the exit codes (0 success, 2 bad parameters, 3 logon failed, 4 session file missing, invalid or
unloadable, 5 an item failed or converted only partly)."""

import os
import re
import sys
import unittest

import e2elib as e

DB = None

PARAMETERS = ["session", "logfile", "postgres_server", "postgres_port", "postgres_database",
              "postgres_username", "postgres_password", "postgres_unicode", "postgres_sslmode",
              "postgres_ssl_ca_file", "postgres_read_timeout", "mongo_host",
              "mongo_port", "mongo_database", "mongo_username", "mongo_password", "mongo_authdb",
              "mongo_uri", "mongo_tls", "mongo_reconnect_attempts", "resume"]


def setUpModule():
    global DB
    DB = e.Databases("e2e_cmdline")


def tearDownModule():
    if DB is not None:
        DB.close()


class CommandLineTest(e.E2ETestCase):
    def invoice_session(self, name, collection, rows=("All", 0, 0), sections=True):
        return e.write_session(self.home.root / name,
                               e.table_session("public", "invoice", collection, "Replace",
                                               rows=rows),
                               DB.source_db() if sections else None,
                               DB.target_db() if sections else None)

    def files_under(self, folder):
        return sorted(str(p.relative_to(folder)) for p in folder.rglob("*") if p.is_file())

    def test_help_and_version_print_and_run_nothing(self):
        before = self.files_under(self.home.root)
        for option in ["--help", "--version"]:
            with self.subTest(option):
                run = self.home.run([option], with_log=False)
                self.assertExit(run, 0)
                self.assertTrue(run.stdout.strip(), "nothing printed\n" + run.describe())
        help_text = self.home.run(["--help"], with_log=False).stdout
        for name in PARAMETERS:
            self.assertRegex(help_text, r"\b%s\b" % name, "--help does not list " + name)
        version = self.home.run(["--version"], with_log=False).stdout
        self.assertRegex(version, r"\b\d+\.\d+\.\d+\b")
        # Nothing but the program's own settings folder may have been touched.
        written = [f for f in self.files_under(self.home.root)
                   if f not in before and not f.startswith("config/Vodrelle/")]
        self.assertEqual(written, [], "--help/--version wrote files")

        # Given together with a complete session, they still run nothing: they either only print
        # or refuse the mixture as a usage error.
        session = self.invoice_session("help.uld", "not_run")
        for option in ["--help", "--version"]:
            with self.subTest(option + " with a session"):
                run = self.home.run([option, "session=" + str(session)])
                self.assertIn(run.returncode, (0, 2), run.describe())
                self.assertIsNone(run.log_text, "a log file was written")
                self.assertNotIn("not_run", DB.mdb.list_collection_names())

    def test_unknown_option_is_a_usage_error(self):
        run = self.home.run(["--no-such-option"])
        self.assertExit(run, 2)
        self.assertTrue(run.stderr.strip(), "no message on standard error\n" + run.describe())

    def test_only_a_log_file(self):
        run = self.home.run([])
        self.assertExit(run, 3)
        self.assertLines(run, ["Can not logon Source DB, no cmd params, no ini values."])
        self.assertEqual(run.log[0].level, "error")

    def test_session_file_problems(self):
        missing = self.home.root / "missing.uld"
        upper = self.invoice_session("upper.ULD", "upper_case")
        no_kind = e.write_session(self.home.root / "no_kind.ulq",
                                  [("ConvertType", "TableToNowhere"), ("SourceType", "Table"),
                                   ("DestType", "Nowhere"), ("SourceStoreType", "")])
        def raw(name, data):
            path = self.home.root / name
            path.write_bytes(data)
            return path

        def named(name, convert_type="TableToMongoCollection", collection="kept"):
            keys = e.table_session("public", "invoice", collection, "Replace")
            keys = [(k, convert_type if k == "ConvertType" else v) for k, v in keys]
            return e.write_session(self.home.root / name, keys)

        inside = lambda path: "The session file \"%s\"" % path  # noqa: E731
        empty = raw("empty.uld", b"")
        utf16 = raw("utf16.uld", "\r\n[Convert]\r\nConvertType=TableToMongoCollection\r\n"
                    .encode("utf-16"))
        garbage = raw("garbage.uld", bytes(range(256)) * 4)
        unknown = named("unknown.uld", convert_type="TableToElsewhere")
        cases = [
            # what, session, logon parameters, exit code, error line (text or pattern)
            ("empty file", empty, DB.logon_params(), 4, inside(empty) + " is empty."),
            ("UTF-16 text", utf16, DB.logon_params(), 4,
             inside(utf16) + " is UTF-16 text; session files are UTF-8 text."),
            ("binary garbage", garbage, DB.logon_params(), 4,
             re.compile(re.escape(inside(garbage)) + " (is not a text file|has no section)")),
            ("unknown ConvertType", unknown, DB.logon_params(), 4,
             inside(unknown) + " names an unknown session kind: ConvertType=TableToElsewhere."),
            ("empty collection name", named("nameless.uld", collection=""), DB.logon_params(), 4,
             "The session names no target collection."),
            ("reserved collection name", named("system.uld", collection="system.views"),
             DB.logon_params(), 4, 'The collection name "system.views" is reserved for the '
             'server (names starting with "system.").'),
            ("missing file, logon from parameters", missing, DB.logon_params(), 4,
             "session file: %s not exists." % missing),
            # Logon comes first and finds no section in a file that does not exist.
            ("missing file, no parameters", missing, [], 3,
             "Can not logon Source DB, no cmd params, no ini values."),
            ("extension in capitals", upper, [], 4, "invalid session file: %s" % upper),
            ("unknown session kind", no_kind, DB.logon_params(), 4,
             re.compile(r"TableToNowhere|Nowhere")),
        ]
        for what, session, params, code, error in cases:
            with self.subTest(what):
                run = self.home.run(["session=" + str(session)] + params)
                self.assertNoSecrets(run, DB.secrets())
                self.assertExit(run, code)
                entries = run.log
                errors = [x.message for x in entries if x.level == "error"]
                matches = [m for m in errors
                           if (error.search(m) if hasattr(error, "search") else m == error)]
                self.assertTrue(matches, "no error line %r\n%s" % (error, run.describe()))
                self.assertNotIn("Start Convert", e.messages(entries))
        self.assertNotIn("upper_case", DB.mdb.list_collection_names())

    def test_ports_that_are_no_ports_fail_the_logon_with_their_reason(self):
        session = self.invoice_session("ports.uld", "never_written", sections=False)
        cases = [("mongo_port", "99999"), ("mongo_port", "abc"), ("postgres_port", "abc"),
                 ("postgres_port", "0")]
        for name, value in cases:
            with self.subTest(name + "=" + value):
                params = [p for p in DB.logon_params() if not p.startswith(name + "=")]
                run = self.home.run(["session=" + str(session), name + "=" + value] + params)
                self.assertNoSecrets(run, DB.secrets())
                self.assertExit(run, 3)
                self.assertTrue(any('port "%s": a port is a whole number from 1 to 65535' % value
                                    in m for m in e.messages(run.log)), run.describe())
        self.assertNotIn("never_written", DB.mdb.list_collection_names())

    def test_a_log_file_that_cannot_be_written_is_said_on_standard_error(self):
        session = self.invoice_session("logless.uld", "logless")
        for what, log_file in [("a missing folder", self.home.root / "no" / "such" / "x.log"),
                               ("a full device", "/dev/full")]:
            with self.subTest(what):
                run = self.home.run(["session=" + str(session), "logfile=" + str(log_file)],
                                    with_log=False)
                self.assertExit(run, 1)
                self.assertIn(str(log_file), run.stderr, run.describe())

    def test_failed_item(self):
        # Of three tables the second no longer exists: it fails, the others convert.
        tables = ["genre", "no_such_table", "media_type"]
        session = e.write_session(
            self.home.root / "three.ula",
            e.tables_to_collections_session("public", [(True, t, "To Be Created") for t in tables]),
            DB.source_db(), DB.target_db())
        run = self.home.run(["session=" + str(session)])
        self.assertExit(run, 5)
        self.assertLines(run, [str(session), "Start Convert"]
                         + e.item_lines("From Table: public.genre", "To Collection: genre", 25)
                         + ["Convert Failed",
                            "ConvertSessionExecutor.Convert GridDataConverter.Execute Exception",
                            re.compile(r"^.*\bno_such_table\b.*does not exist", re.S)]
                         + e.item_lines("From Table: public.media_type",
                                        "To Collection: media_type", 5)
                         + ["Total Convert Records: 30", "End Convert"]
                         + e.totals_lines(3, "tables", [re.compile(
                             r"^DB: .*, Table: public\.no_such_table$")]))
        self.assertEqual(DB.mdb["genre"].count_documents({}), 25)
        self.assertEqual(DB.mdb["media_type"].count_documents({}), 5)
        self.assertNotIn("no_such_table", DB.mdb.list_collection_names())

    def test_skipping_more_rows_than_the_table_has_fails_the_item(self):
        session = self.invoice_session("skip.uld", "skipped", rows=("Part", 10, 500))
        run = self.home.run(["session=" + str(session)])
        self.assertExit(run, 5)
        self.assertLines(run, [str(session), "Start Convert", "Convert Failed",
                               "ConvertSessionExecutor.Convert GridDataConverter.Execute Exception",
                               "Error: Skip rows (500) >= Total rows (412)",
                               "Total Convert Records: 0", "End Convert"])
        self.assertEqual(DB.mdb["skipped"].count_documents({}), 0)

    def test_parameter_names_ignore_case_values_are_trimmed_relative_paths_work(self):
        folder = self.home.root / "sessions"
        folder.mkdir()
        self.invoice_session(os.path.join("sessions", "rel.uld"), "relative")
        log = self.home.root / "relative.log"
        run_args = ["SESSION=  sessions/rel.uld  ", "LogFile= relative.log "]
        proc = self.home.run(run_args, with_log=False)
        proc.log_path = log
        self.assertExit(proc, 0)
        entries = proc.log
        self.assertIn(entries[0].message, ["sessions/rel.uld", str(folder / "rel.uld")])
        self.assertLogHasInOrder(proc, ["Start Convert", "Total Convert Records: 412",
                                        "End Convert"])
        self.assertEqual(DB.mdb["relative"].count_documents({}), 412)

    def test_empty_log_file_parameter_runs_without_a_log(self):
        session = self.invoice_session("nolog.uld", "no_log")
        before = set(self.files_under(self.home.root))
        run = self.home.run(["session=" + str(session), "logfile="], with_log=False)
        self.assertExit(run, 0)
        self.assertEqual(DB.mdb["no_log"].count_documents({}), 412)
        new_files = set(self.files_under(self.home.root)) - before
        self.assertFalse([f for f in new_files if f.endswith(".log")], new_files)


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)
