#!/usr/bin/python3
"""The benchmark driver behind bench/run.sh: makes the table bench_rows, runs our program and the
tools users would otherwise pick one after the other into fresh collections of the same server,
and prints rows per second, the ratios, the peak memory of our process and the read-and-convert
figures. See docs/benchmarks.md.

Connections come from the environment: VOD_PG_HOST, VOD_PG_PORT, VOD_PG_USER, VOD_PG_PASSWORD,
VOD_PG_DATABASE, VOD_MONGO_HOST, VOD_MONGO_PORT, VOD_MONGO_DATABASE and, for a server that wants
a logon, VOD_MONGO_USER, VOD_MONGO_PASSWORD, VOD_MONGO_AUTHDB (default: the database)."""

import argparse
import datetime
import json
import os
import re
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import psycopg2
import pymongo
import pymongo.errors

BENCH = Path(__file__).resolve().parent
REPO = BENCH.parent
sys.path.insert(0, str(REPO / "tests" / "e2e"))
from scramble import scramble_password  # noqa: E402  (the stored form of session passwords)

PYTHON = "/usr/bin/python3"
TIME = "/usr/bin/time"
GENERATOR_VERSION = 1

# The mix of the table: integer, bigint, numeric(12,2), double precision, boolean, varchar(40),
# text of about 200 characters, timestamp, timestamptz, date and a small jsonb object; every
# column NULL in about 5 % of the rows. setseed makes the content the same on every run.
GENERATOR_SQL = """
DROP TABLE IF EXISTS {table};
CREATE TABLE {table} (
    id integer,
    big bigint,
    amount numeric(12,2),
    ratio double precision,
    flag boolean,
    name varchar(40),
    body text,
    created timestamp,
    updated timestamptz,
    day date,
    attrs jsonb
);
SELECT setseed(0.4242);
INSERT INTO {table}
SELECT CASE WHEN random() < 0.05 THEN NULL ELSE g END,
       CASE WHEN random() < 0.05 THEN NULL ELSE (random() * 9e15)::bigint END,
       CASE WHEN random() < 0.05 THEN NULL ELSE round((random() * 1e8)::numeric, 2) END,
       CASE WHEN random() < 0.05 THEN NULL ELSE random() * 1e6 END,
       CASE WHEN random() < 0.05 THEN NULL ELSE random() < 0.5 END,
       CASE WHEN random() < 0.05 THEN NULL
            ELSE 'Customer ' || g || ' ' || substr(md5(g::text), 1, 12) END,
       CASE WHEN random() < 0.05 THEN NULL
            ELSE 'Lorem ipsum dolor sit amet ' || left(repeat(md5(random()::text), 6), 173) END,
       CASE WHEN random() < 0.05 THEN NULL
            ELSE timestamp '2015-01-01' + (random() * 3e8)::int * interval '1 second' END,
       CASE WHEN random() < 0.05 THEN NULL
            ELSE timestamptz '2015-01-01 00:00:00+00' + (random() * 3e8)::int * interval '1 second' END,
       CASE WHEN random() < 0.05 THEN NULL ELSE date '2000-01-01' + (random() * 9000)::int END,
       CASE WHEN random() < 0.05 THEN NULL
            ELSE jsonb_build_object('k', g % 100, 'tag', 't' || (g % 7), 'ok', g % 2 = 0) END
  FROM generate_series(1, {rows}) g;
ANALYZE {table};
COMMENT ON TABLE {table} IS '{comment}';
"""

COLUMNS = ["id", "big", "amount", "ratio", "flag", "name", "body", "created", "updated", "day",
           "attrs"]


def log(text):
    print("bench: " + text, file=sys.stderr, flush=True)


class Config:
    def __init__(self, env):
        self.pg = dict(host=env["VOD_PG_HOST"], port=int(env["VOD_PG_PORT"]),
                       user=env["VOD_PG_USER"], password=env.get("VOD_PG_PASSWORD", ""),
                       dbname=env["VOD_PG_DATABASE"])
        self.mongo_host = env["VOD_MONGO_HOST"]
        self.mongo_port = int(env["VOD_MONGO_PORT"])
        self.mongo_database = env["VOD_MONGO_DATABASE"]
        self.mongo_user = env.get("VOD_MONGO_USER", "")
        self.mongo_password = env.get("VOD_MONGO_PASSWORD", "")
        self.mongo_authdb = env.get("VOD_MONGO_AUTHDB", "") or self.mongo_database

    def mongo_client(self):
        kwargs = {}
        if self.mongo_user:
            kwargs = dict(username=self.mongo_user, password=self.mongo_password,
                          authSource=self.mongo_authdb)
        return pymongo.MongoClient(self.mongo_host, self.mongo_port,
                                   serverSelectionTimeoutMS=20000, **kwargs)

    def child_env(self, home):
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env.update(HOME=str(home), XDG_CONFIG_HOME=str(home / "config"),
                   XDG_DOCUMENTS_DIR=str(home / "Documents"), LC_ALL="C.UTF-8",
                   PGPASSWORD=self.pg["password"], PGHOST=self.pg["host"],
                   PGPORT=str(self.pg["port"]), PGUSER=self.pg["user"],
                   PGDATABASE=self.pg["dbname"], VOD_MONGO_AUTHDB=self.mongo_authdb)
        return env


# ------------------------------------------------------------------------------------ the table

def ensure_table(config, table, rows):
    """Creates table with rows rows unless it already holds exactly that content."""
    comment = "vod-bench generator %d rows %d" % (GENERATOR_VERSION, rows)
    conn = psycopg2.connect(**config.pg)
    conn.autocommit = True
    with conn.cursor() as cur:
        cur.execute("SELECT obj_description(to_regclass(%s), 'pg_class')", (table,))
        existing = cur.fetchone()[0]
        if existing == comment:
            log("%s already holds %d rows of this generator" % (table, rows))
        else:
            log("creating %s with %d rows" % (table, rows))
            start = time.perf_counter()
            cur.execute(GENERATOR_SQL.format(table=table, rows=int(rows), comment=comment))
            log("%s made in %.1f s" % (table, time.perf_counter() - start))
    conn.close()


def check_table(config, table, rows):
    """The mix: the row count, and about 5 % NULLs in every column."""
    conn = psycopg2.connect(**config.pg)
    with conn.cursor() as cur:
        cur.execute("SELECT count(*), %s FROM %s" % (
            ", ".join("avg((%s IS NULL)::int)" % c for c in COLUMNS), table))
        result = cur.fetchone()
    conn.close()
    count, fractions = result[0], [float(f) for f in result[1:]]
    problems = []
    if count != rows:
        problems.append("%s has %d rows, not %d" % (table, count, rows))
    for column, fraction in zip(COLUMNS, fractions):
        if rows >= 2000 and not 0.03 <= fraction <= 0.07:
            problems.append("%s.%s has %.1f %% NULLs" % (table, column, fraction * 100))
    return problems


# ---------------------------------------------------------------------------------- measurement

def parse_time_v(text):
    """Wall seconds, peak resident kilobytes and processor seconds (user + system, of the process
    and the children it waited for) from the report of /usr/bin/time -v."""
    wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)", text)
    rss = re.search(r"Maximum resident set size \(kbytes\): (\d+)", text)
    user = re.search(r"User time \(seconds\): ([\d.]+)", text)
    system = re.search(r"System time \(seconds\): ([\d.]+)", text)
    if not wall or not rss or not user or not system:
        raise RuntimeError("no /usr/bin/time report in:\n" + text[-2000:])
    seconds = 0.0
    for part in wall.group(1).split(":"):
        seconds = seconds * 60 + float(part)
    return seconds, int(rss.group(1)), float(user.group(1)) + float(system.group(1))


def timed(command, env, work, name, shell=False):
    """Runs command under /usr/bin/time -v; returns (wall seconds, peak KiB, stdout, processor
    seconds)."""
    report = work / (name + ".time")
    out = work / (name + ".out")
    err = work / (name + ".err")
    args = [TIME, "-v", "-o", str(report)]
    args += ["/bin/bash", "-o", "pipefail", "-c", command] if shell else command
    with open(out, "wb") as o, open(err, "wb") as e:
        proc = subprocess.run(args, env=env, stdout=o, stderr=e, cwd=str(work))
    if proc.returncode != 0:
        raise RuntimeError("%s failed with exit code %d:\n%s" % (
            name, proc.returncode, err.read_text(errors="replace")[-3000:]))
    seconds, rss, cpu = parse_time_v(report.read_text())
    return seconds, rss, out.read_text(errors="replace"), cpu


def stored_count(database, collection):
    """The number of documents of a collection from the server's collection statistics: counting
    with a query makes FerretDB read every document into memory, which at 5 x N exhausts it."""
    try:
        return int(database.command("collStats", collection)["count"])
    except pymongo.errors.OperationFailure:
        return database[collection].estimated_document_count()


def count_and_drop(config, collection, expected):
    client = config.mongo_client()
    database = client[config.mongo_database]
    count = stored_count(database, collection)
    database[collection].drop()
    client.close()
    if count != expected:
        raise RuntimeError("%s holds %d documents, not %d" % (collection, count, expected))


def drop(config, collection):
    client = config.mongo_client()
    client[config.mongo_database][collection].drop()
    client.close()


def write_session(config, path, table, collection):
    """A Table-to-Collection session over all columns, with the logon sections."""
    schema, name = table.split(".", 1) if "." in table else ("public", table)
    convert = [
        ("ConvertType", "TableToMongoCollection"), ("SourceType", "Table"),
        ("DestType", "MongoCollection"), ("SourceStoreType", ""), ("Columns", ""),
        ("SelectedColumnNames", ""), ("MapColumns", "0"), ("SourceSchema", schema),
        ("ShowViews", "0"), ("SourceTable", name), ("Collection", collection),
        ("LoadType", "Replace"), ("DestFields", ""), ("LoadRowsType", "All"), ("LoadRows", "0"),
        ("SkipRows", "0"), ("ErrorsToAllow", "0"), ("LogFile", "")]
    source = [
        ("SavePassword", "1"), ("PasswordEncrypted", "1"),
        ("Password", scramble_password(config.pg["password"])), ("UseUnicode", "1"),
        ("UseSSH", "0"), ("DBType", "PostgreSQL"), ("Server", config.pg["host"]),
        ("Port", str(config.pg["port"])), ("Username", config.pg["user"]),
        ("Database", config.pg["dbname"])]
    target = [
        ("SavePassword", "1"), ("PasswordEncrypted", "1"),
        ("Password", scramble_password(config.mongo_password)), ("DBType", "Mongo"),
        ("Host", config.mongo_host), ("Port", str(config.mongo_port)),
        ("Database", config.mongo_database), ("Username", config.mongo_user)]
    if config.mongo_user:
        target.append(("AuthDatabase", config.mongo_authdb))
    lines = ["", "[Convert]"] + ["%s=%s" % kv for kv in convert]
    lines += ["[SourceDB]"] + ["%s=%s" % kv for kv in source]
    lines += ["[TargetDB]"] + ["%s=%s" % kv for kv in target]
    fd = os.open(str(path), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")


class Bench:
    def __init__(self, args, config):
        self.args = args
        self.config = config
        self.work = Path(args.work)
        self.home = self.work / "home"
        for d in (self.home / "config", self.home / "Documents"):
            d.mkdir(parents=True, exist_ok=True)
        self.env = config.child_env(self.home)
        self.results = {"rows": args.rows, "started": datetime.datetime.now().isoformat(
            timespec="seconds"), "contenders": {}, "notes": []}

    def record(self, name, rows, seconds, rss_kib=None, extra=None, cpu=None):
        """cpu: processor seconds (user + system) of the whole process, also where seconds
        times a part of it."""
        entry = {"rows": rows, "seconds": round(seconds, 3),
                 "rows_per_second": round(rows / seconds) if seconds > 0 else None}
        if cpu is not None:
            entry["cpu_seconds"] = round(cpu, 2)
        if rss_kib is not None:
            entry["peak_rss_mib"] = round(rss_kib / 1024, 1)
        entry.update(extra or {})
        self.results["contenders"][name] = entry
        log("%-22s %9d rows %8.2f s %9s rows/s%s%s" % (
            name, rows, seconds, entry["rows_per_second"],
            "" if cpu is None else "  cpu %.2f s" % cpu,
            "" if rss_kib is None else "  peak %.1f MiB" % (rss_kib / 1024)))

    def ours(self, table, collection, name):
        if not self.args.program or not os.access(self.args.program, os.X_OK):
            raise RuntimeError("--program must name the built vodrelle program")
        session = self.work / (name + ".uld")
        write_session(self.config, session, table, collection)
        log_file = self.work / (name + ".log")
        if log_file.exists():
            log_file.unlink()
        drop(self.config, collection)
        seconds, rss, _, cpu = timed([self.args.program, "session=" + str(session),
                                      "logfile=" + str(log_file)], self.env, self.work, name)
        rows = self.args.rows if table == self.args.table else self.args.rows * 5
        count_and_drop(self.config, collection, rows)
        self.record(name, rows, seconds, rss, cpu=cpu)

    def wizard(self):
        """The session of "ours" run from the conversion wizard: the whole program (start, logon,
        opening the session at its summary, the run) against the whole command-line run."""
        if not self.args.wizard_program:
            self.results["notes"].append("wizard run skipped: no vod_bench_wizard program")
            log("wizard run skipped: no vod_bench_wizard")
            return
        session = self.work / "wizard.uld"
        write_session(self.config, session, self.args.table, "bench_wizard")
        drop(self.config, "bench_wizard")
        env = self.mongo_env()
        env["VOD_MONGO_AUTHDB"] = self.config.mongo_authdb
        seconds, rss, out, cpu = timed([self.args.wizard_program, str(session)], env, self.work,
                                       "wizard")
        count_and_drop(self.config, "bench_wizard", self.args.rows)
        run = json.loads(out.strip().splitlines()[-1])["run_seconds"]
        self.record("wizard", self.args.rows, seconds, rss, {"run_seconds": run}, cpu=cpu)

    def peer_a(self):
        drop(self.config, "bench_peer_a")
        seconds, rss, _, cpu = timed([PYTHON, str(BENCH / "peer_a.py"), self.args.table,
                                      "bench_peer_a"], self.mongo_env(), self.work, "peer_a")
        count_and_drop(self.config, "bench_peer_a", self.args.rows)
        self.record("peer_a", self.args.rows, seconds, rss, cpu=cpu)

    def mongo_env(self):
        env = dict(self.env)
        env.update(VOD_PG_HOST=self.config.pg["host"], VOD_PG_PORT=str(self.config.pg["port"]),
                   VOD_PG_USER=self.config.pg["user"], VOD_PG_PASSWORD=self.config.pg["password"],
                   VOD_PG_DATABASE=self.config.pg["dbname"], VOD_MONGO_HOST=self.config.mongo_host,
                   VOD_MONGO_PORT=str(self.config.mongo_port),
                   VOD_MONGO_DATABASE=self.config.mongo_database,
                   VOD_MONGO_USER=self.config.mongo_user,
                   VOD_MONGO_PASSWORD=self.config.mongo_password)
        return env

    def peer_b(self):
        if not self.args.mongoimport:
            self.results["notes"].append("peer B skipped: no mongoimport program")
            log("peer B skipped: no mongoimport")
            return
        drop(self.config, "bench_peer_b")
        # The password goes through a configuration file, not the visible command line.
        config_file = self.work / "mongoimport.yaml"
        fd = os.open(str(config_file), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        with os.fdopen(fd, "w") as f:
            f.write("password: %s\n" % json.dumps(self.config.mongo_password))
        auth = ""
        if self.config.mongo_user:
            auth = " --username %s --authenticationDatabase %s --config %s" % (
                shell_quote(self.config.mongo_user), shell_quote(self.config.mongo_authdb),
                shell_quote(str(config_file)))
        copy = "\\copy (select row_to_json(t) from %s t) to stdout" % self.args.table
        command = ("psql -X -q -c %s | %s --host %s --port %d --db %s --collection bench_peer_b "
                   "--quiet%s" % (shell_quote(copy), shell_quote(self.args.mongoimport),
                                  shell_quote(self.config.mongo_host), self.config.mongo_port,
                                  shell_quote(self.config.mongo_database), auth))
        seconds, rss, _, cpu = timed(command, self.env, self.work, "peer_b", shell=True)
        count_and_drop(self.config, "bench_peer_b", self.args.rows)
        # psql and mongoimport together: the shell waits for both.
        self.record("peer_b", self.args.rows, seconds, rss, cpu=cpu)

    def ceiling(self):
        drop(self.config, "bench_ceiling")
        _, rss, out, cpu = timed([PYTHON, str(BENCH / "ceiling.py"), self.args.table,
                                  "bench_ceiling"], self.mongo_env(), self.work, "ceiling")
        seconds = json.loads(out.strip().splitlines()[-1])["seconds"]
        count_and_drop(self.config, "bench_ceiling", self.args.rows)
        self.record("ceiling", self.args.rows, seconds, rss,
                    {"note": "insert of pre-built documents only; cpu: the whole process, "
                             "building the documents too"}, cpu=cpu)

    def read_paths(self):
        """Both short measurements in turn, several times; the medians count."""
        copy = "\\copy (select * from %s) to /dev/null" % self.args.table
        runs = {"read_convert": [], "raw_copy": []}
        for i in range(self.args.repeat_short):
            if self.args.read_program:
                seconds, rss, out, cpu = timed([self.args.read_program, self.args.table],
                                               self.mongo_env(), self.work,
                                               "read_convert_%d" % i)
                figures = json.loads(out.strip().splitlines()[-1])
                if figures["rows"] != self.args.rows:
                    raise RuntimeError("read-and-convert read %d rows" % figures["rows"])
                runs["read_convert"].append((seconds, rss, figures, cpu))
            seconds, rss, _, cpu = timed(["psql", "-X", "-q", "-c", copy], self.env, self.work,
                                         "raw_copy_%d" % i)
            runs["raw_copy"].append((seconds, rss, None, cpu))
        if not self.args.read_program:
            self.results["notes"].append("read-and-convert skipped: no vod_bench_read program")
        for name, measured in runs.items():
            if not measured:
                continue
            median = sorted(measured, key=lambda m: m[0])[len(measured) // 2]
            extra = {"runs_seconds": [round(m[0], 3) for m in measured]}
            if measured[0][2]:
                extra["fetch_rows"] = measured[0][2]["fetch_rows"]
            self.record(name, self.args.rows, median[0], max(m[1] for m in measured), extra,
                        cpu=median[3])

    def memory_at_5n(self):
        table5 = self.args.table + "_x5"
        ensure_table(self.config, table5, self.args.rows * 5)
        self.ours(table5, "bench_ours_x5", "ours_x5")

    def run(self):
        for problem in check_table(self.config, self.args.table, self.args.rows):
            raise RuntimeError(problem)
        steps = [("ours", lambda: self.ours(self.args.table, "bench_ours", "ours")),
                 ("wizard", self.wizard), ("peer_a", self.peer_a), ("peer_b", self.peer_b), ("ceiling", self.ceiling),
                 ("read", self.read_paths)]
        if not self.args.skip_5n:
            steps.append(("memory_5n", self.memory_at_5n))
        for name, step in steps:
            if self.args.only and name not in self.args.only:
                continue
            step()
        self.report()

    def report(self):
        c = self.results["contenders"]

        def ratio(a, b):
            if a in c and b in c and c[b]["rows_per_second"]:
                return round(c[a]["rows_per_second"] / c[b]["rows_per_second"], 3)
            return None

        ratios = {"ours/peer_a": ratio("ours", "peer_a"), "ours/peer_b": ratio("ours", "peer_b"),
                  "ours/ceiling": ratio("ours", "ceiling"),
                  "wizard/ours": ratio("wizard", "ours"),
                  "read_convert/raw_copy": ratio("read_convert", "raw_copy")}
        self.results["ratios"] = ratios
        memory = {}
        if "ours" in c:
            memory["peak_mib_n"] = c["ours"].get("peak_rss_mib")
        if "ours_x5" in c:
            memory["peak_mib_5n"] = c["ours_x5"].get("peak_rss_mib")
            if memory.get("peak_mib_n"):
                memory["growth_5n_over_n"] = round(memory["peak_mib_5n"] / memory["peak_mib_n"], 3)
        self.results["memory"] = memory
        targets = [("ours/peer_a >= 1.5", ratios["ours/peer_a"], lambda v: v >= 1.5),
                   ("ours/peer_b >= 1.0", ratios["ours/peer_b"], lambda v: v >= 1.0),
                   ("ours/ceiling >= 0.8", ratios["ours/ceiling"], lambda v: v >= 0.8),
                   ("wizard/ours >= 0.95", ratios["wizard/ours"], lambda v: v >= 0.95),
                   ("read_convert/raw_copy >= 0.5", ratios["read_convert/raw_copy"],
                    lambda v: v >= 0.5),
                   ("peak memory at N <= 100 MiB", memory.get("peak_mib_n"), lambda v: v <= 100),
                   ("peak at 5N <= 1.2 x peak at N", memory.get("growth_5n_over_n"),
                    lambda v: v <= 1.2)]
        self.results["targets"] = {name: (None if v is None else bool(test(v)))
                                   for name, v, test in targets}
        self.results["finished"] = datetime.datetime.now().isoformat(timespec="seconds")
        (self.work / "results.json").write_text(json.dumps(self.results, indent=2) + "\n")

        print()
        print("Rows: %d (table %s)" % (self.args.rows, self.args.table))
        print("%-14s %12s %10s %12s %10s %12s" % ("contender", "rows", "seconds", "rows/s",
                                                  "cpu s", "peak MiB"))
        for name, entry in c.items():
            print("%-14s %12d %10.2f %12s %10s %12s" % (
                name, entry["rows"], entry["seconds"], entry["rows_per_second"],
                entry.get("cpu_seconds", ""), entry.get("peak_rss_mib", "")))
        print()
        for name, value in ratios.items():
            print("%-24s %s" % (name, "n/a" if value is None else "%.3f" % value))
        for name, value in memory.items():
            print("%-24s %s" % (name, value))
        print()
        for name, met in self.results["targets"].items():
            print("%-32s %s" % (name, {None: "not measured", True: "met",
                                       False: "NOT MET"}[met]))
        for note in self.results["notes"]:
            print("note: " + note)
        print("\nresults: %s" % (self.work / "results.json"))


def shell_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rows", type=int, default=1000000)
    parser.add_argument("--table", default="bench_rows")
    parser.add_argument("--program", help="the vodrelle program")
    parser.add_argument("--read-program", help="the vod_bench_read program")
    parser.add_argument("--mongoimport", help="the mongoimport program (peer B)")
    parser.add_argument("--wizard-program", help="the vod_bench_wizard program")
    parser.add_argument("--work", help="folder for sessions, logs and results")
    parser.add_argument("--skip-5n", action="store_true", help="no memory run at 5 x N")
    parser.add_argument("--only", nargs="*", help="run only these steps: ours wizard peer_a "
                        "peer_b ceiling read memory_5n")
    parser.add_argument("--repeat-short", type=int, default=3,
                        help="runs of the read-and-convert and raw COPY measurements (median)")
    parser.add_argument("--generate-only", action="store_true")
    args = parser.parse_args()
    if not re.fullmatch(r"[a-z_][a-z0-9_]*", args.table):
        parser.error("--table must be a plain lower-case name")
    for name in ("program", "read_program", "mongoimport", "wizard_program"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    config = Config(os.environ)
    if not args.work:
        args.work = tempfile.mkdtemp(prefix="vod-bench-")
    Path(args.work).mkdir(parents=True, exist_ok=True)
    ensure_table(config, args.table, args.rows)
    if args.generate_only:
        return
    Bench(args, config).run()


if __name__ == "__main__":
    main()
