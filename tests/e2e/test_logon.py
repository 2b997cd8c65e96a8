#!/usr/bin/python3
"""Logging on for a command-line run: from parameters, from the "SourceDB" and "TargetDB" sections
of the session file (never mixed), through the SSH tunnel, against the authenticated FerretDB and
the one without authentication; and the failures, which stop the run before anything converts."""

import os
import subprocess
import sys
import unittest

import e2elib as e
from scramble import scramble_password

DB = None
SSH = None


def setUpModule():
    global DB, SSH
    SSH = e.require_env(e.SSH_VARS)
    DB = e.Databases("e2e_logon")


def tearDownModule():
    if DB is not None:
        DB.close()


GENRES = 25
WRONG_PG_PASSWORD = "wrong-pg-password-4711"
WRONG_MONGO_PASSWORD = "wrong-mongo-password-4712"


class LogonTest(e.E2ETestCase):
    def genre_session(self, name, collection, source_db=None, target_db=None):
        return e.write_session(self.home.root / name,
                               e.table_session("public", "genre", collection, "Replace"),
                               source_db, target_db)

    def run_program(self, args):
        run = self.home.run(args)
        self.assertNoSecrets(run, DB.secrets() + [SSH["VOD_TEST_SSH_PASSWORD"],
                                                  WRONG_PG_PASSWORD, WRONG_MONGO_PASSWORD])
        return run

    def assertConverted(self, run, session, collection, mdb=None):
        self.assertExit(run, 0)
        self.assertLines(run, [str(session), "Start Convert"]
                         + e.item_lines("From Table: public.genre", "To Collection: " + collection,
                                        GENRES)
                         + ["Total Convert Records: %d" % GENRES, "End Convert"])
        self.assertEqual((mdb or DB.mdb)[collection].count_documents({}), GENRES)

    def assertLogonFailed(self, run, message_start, collection):
        self.assertExit(run, 3)
        entries = run.log
        errors = [x for x in entries if x.level == "error"]
        self.assertTrue(errors and errors[0].message.startswith(message_start),
                        "no error line starting %r\n%s" % (message_start, run.describe()))
        self.assertNotIn("Start Convert", e.messages(entries))
        self.assertNotIn(collection, DB.mdb.list_collection_names())

    def test_parameters(self):
        session = self.genre_session("params.uld", "by_params")
        run = self.run_program(["session=" + str(session)] + DB.logon_params())
        self.assertConverted(run, session, "by_params")

    def test_sections(self):
        session = self.genre_session("sections.uld", "by_sections", DB.source_db(), DB.target_db())
        run = self.run_program(["session=" + str(session)])
        self.assertConverted(run, session, "by_sections")

    def test_parameters_win_over_sections_for_both_sides(self):
        # Sections with wrong passwords on both sides: a parameter naming a server or database
        # makes both sides log on from the parameters alone.
        session = self.genre_session("both.uld", "params_win",
                                     DB.source_db(password=WRONG_PG_PASSWORD),
                                     DB.target_db(password=WRONG_MONGO_PASSWORD))
        run = self.run_program(["session=" + str(session)] + DB.logon_params())
        self.assertConverted(run, session, "params_win")

    def test_sections_serve_when_no_parameter_names_a_server_or_database(self):
        session = self.genre_session("unicode.uld", "unicode_only", DB.source_db(), DB.target_db())
        run = self.run_program(["session=" + str(session), "postgres_unicode=true"])
        self.assertConverted(run, session, "unicode_only")

    def test_target_without_authentication(self):
        noauth = DB.mongo.noauth_client()
        try:
            session = self.genre_session(
                "noauth.uld", "no_auth", DB.source_db(),
                DB.target_db(port=DB.mongo.noauth_port, with_user=False))
            run = self.run_program(["session=" + str(session)])
            self.assertConverted(run, session, "no_auth", mdb=noauth[DB.mongo_database])
        finally:
            noauth.drop_database(DB.mongo_database)
            noauth.close()

    def test_ssh_tunnel_from_the_session(self):
        # The server named in the section cannot be reached directly: only the tunnel, which
        # forwards to the SSH server's own address, gets through.
        source = DB.source_db(use_ssh=True, ssh=SSH)
        source = [(k, "192.0.2.1" if k == "Server" else v) for k, v in source]
        session = self.genre_session("tunnel.uld", "through_ssh", source, DB.target_db())
        self.home.trust_ssh_host(SSH)
        run = self.run_program(["session=" + str(session)])
        self.assertConverted(run, session, "through_ssh")

    def test_ssh_tunnel_refuses_an_unknown_host_key(self):
        session = self.genre_session("untrusted.uld", "untrusted_ssh",
                                     DB.source_db(use_ssh=True, ssh=SSH), DB.target_db())
        run = self.run_program(["session=" + str(session)])
        self.assertLogonFailed(run, "Can not via ini login database %s. At SSH connect: "
                               % DB.database, "untrusted_ssh")

    def test_source_with_verified_tls(self):
        ca = os.environ.get("VOD_TEST_PG_SSL_CA", "")
        self.assertTrue(ca, "VOD_TEST_PG_SSL_CA not set: start the servers with scripts/servers.sh")
        # An authority that never signed the server's certificate.
        wrong_ca = self.home.root / "wrong-ca.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                        "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1", "-subj", "/CN=wrong",
                        "-keyout", str(self.home.root / "wrong.key"), "-out", str(wrong_ca)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def params(ca_file):
            return ([p if not p.startswith("postgres_server=") else "postgres_server=localhost"
                     for p in e.pg_params(DB.pg, DB.database)]
                    + ["postgres_sslmode=verify-full", "postgres_ssl_ca_file=" + str(ca_file)]
                    + e.mongo_params(DB.mongo, DB.mongo_database))

        def section(ca_file):
            return [(k, "localhost" if k == "Server" else v) for k, v in DB.source_db()] + [
                ("SSLMode", "verify-full"), ("SSLCAFile", str(ca_file))]

        session = self.genre_session("tls_params.uld", "tls_params")
        run = self.run_program(["session=" + str(session)] + params(ca))
        self.assertConverted(run, session, "tls_params")
        session = self.genre_session("tls_section.uld", "tls_section", section(ca), DB.target_db())
        run = self.run_program(["session=" + str(session)])
        self.assertConverted(run, session, "tls_section")

        for how in ("cmd", "ini"):
            with self.subTest("wrong authority, " + how):
                collection = "tls_wrong_" + how
                if how == "cmd":
                    session = self.genre_session("wrong.uld", collection)
                    run = self.run_program(["session=" + str(session)] + params(wrong_ca))
                else:
                    session = self.genre_session("wrong.uld", collection, section(wrong_ca),
                                                 DB.target_db())
                    run = self.run_program(["session=" + str(session)])
                self.assertLogonFailed(run, "Can not via %s login database %s. " % (
                    how, DB.database), collection)
                errors = [x.message for x in run.log if x.level == "error"]
                self.assertIn("certificate verify failed", errors[0], run.describe())

    def test_source_password_beyond_latin1_in_the_session(self):
        role = e.unique_name("e2e_ru")
        password = "пароль-Ω-%s" % role[-6:]
        DB.pg.psql(DB.database, "SET client_encoding TO 'UTF8';\n"
                   "CREATE ROLE %s LOGIN PASSWORD '%s';\n"
                   "GRANT SELECT ON ALL TABLES IN SCHEMA public TO %s;\n" % (role, password, role))
        try:
            stored = scramble_password(password)
            self.assertTrue(stored.startswith("utf8:"))
            source = [(k, stored if k == "Password" else role if k == "Username" else v)
                      for k, v in DB.source_db()]
            session = self.genre_session("cyrillic.uld", "cyrillic", source, DB.target_db())
            run = self.run_program(["session=" + str(session)])
            self.assertNoSecrets(run, [password])
            self.assertConverted(run, session, "cyrillic")
        finally:
            DB.pg.psql(DB.database, "DROP OWNED BY %s;\nDROP ROLE %s;\n" % (role, role))

    def test_failures(self):
        mongo_db = DB.mongo_database
        cases = [
            ("wrong source password in parameters",
             None, None,
             e.pg_params(DB.pg, DB.database, password=WRONG_PG_PASSWORD)
             + e.mongo_params(DB.mongo, mongo_db),
             "Can not via cmd login database %s. " % DB.database),
            ("wrong target password in parameters",
             None, None,
             e.pg_params(DB.pg, DB.database)
             + e.mongo_params(DB.mongo, mongo_db, password=WRONG_MONGO_PASSWORD),
             "Can not via cmd login database %s. " % mongo_db),
            ("wrong source password in the section",
             DB.source_db(password=WRONG_PG_PASSWORD), DB.target_db(), [],
             "Can not via ini login database %s. " % DB.database),
            ("wrong target password in the section",
             DB.source_db(), DB.target_db(password=WRONG_MONGO_PASSWORD), [],
             "Can not via ini login database %s. " % mongo_db),
            ("source server not listening",
             [(k, "1" if k == "Port" else v) for k, v in DB.source_db()], DB.target_db(), [],
             "Can not via ini login database %s. " % DB.database),
            ("no credentials for a target that requires them",
             DB.source_db(), DB.target_db(with_user=False), [],
             "Can not via ini login database %s. " % mongo_db),
            ("no parameters and no sections",
             None, None, [], "Can not logon Source DB, no cmd params, no ini values."),
            ("no target section",
             DB.source_db(), None, [], "Can not logon Target DB, no cmd params, no ini values."),
        ]
        for i, (what, source, target, params, message) in enumerate(cases):
            with self.subTest(what):
                collection = "failed_%d" % i
                session = self.genre_session("fail%d.uld" % i, collection, source, target)
                run = self.run_program(["session=" + str(session)] + params)
                self.assertLogonFailed(run, message, collection)


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)
