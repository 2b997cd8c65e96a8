"""The one test with the real cron daemon: a task scheduled through the new-task wizard for the
next minute runs a saved session from PostgreSQL into FerretDB as the throw-away account
"vodcron"; the documents arrive (checked with pymongo) and the task list shows the run's time
and result. Starts the cron daemon when none runs and stops it again. Needs root."""

import datetime
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "e2e"))

import e2elib  # noqa: E402

ACCOUNT = "vodcron"
STAND_IN = HERE / "crontab-stand-in.sh"
# A name with the characters that cron and the shell treat specially.
TASK = "Albums 100% \\ 'nightly'"


def cron_daemon_pid():
    """The pid of a running cron daemon, or None."""
    for path in ("/run/crond.pid", "/var/run/crond.pid"):
        try:
            pid = int(Path(path).read_text().split()[0])
            if Path("/proc/%d/comm" % pid).read_text().strip().startswith("cron"):
                return pid
        except (OSError, ValueError, IndexError):
            pass
    return None


class CronDaemonTest(unittest.TestCase):
    def setUp(self):
        if os.geteuid() != 0:
            self.fail("the cron daemon test runs as root (crontab -u %s)" % ACCOUNT)
        self.tool = os.environ.get("VOD_TASK_TOOL") or self.fail("VOD_TASK_TOOL is not set")
        self.program = e2elib.program_path()
        self.user = pwd.getpwnam(ACCOUNT)
        self.env = dict(os.environ, VOD_CRONTAB=str(STAND_IN), VOD_TEST_CRONTAB_ACCOUNT=ACCOUNT)
        subprocess.run([str(STAND_IN), "-r"], env=self.env, stderr=subprocess.DEVNULL)
        self.dbs = e2elib.Databases("cron")
        self.addCleanup(self.dbs.close)
        self.work = Path(tempfile.mkdtemp(prefix="vod-cron-"))
        self.addCleanup(shutil.rmtree, self.work, True)
        os.chmod(self.work, 0o755)
        os.chown(self.work, self.user.pw_uid, self.user.pw_gid)
        self.daemon = None
        if cron_daemon_pid() is None:
            self.daemon = subprocess.Popen(["cron", "-f"], stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL, start_new_session=True)
            self.addCleanup(self.stop_daemon)
        self.addCleanup(lambda: subprocess.run([str(STAND_IN), "-r"], env=self.env,
                                               stderr=subprocess.DEVNULL))

    def stop_daemon(self):
        self.daemon.terminate()
        try:
            self.daemon.wait(10)
        except subprocess.TimeoutExpired:
            self.daemon.kill()
            self.daemon.wait()

    def tool_run(self, *args):
        proc = subprocess.run([self.tool, self.program] + list(args), env=self.env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              timeout=60)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        return proc.stdout

    def rows(self):
        return [line.split("\t") for line in self.tool_run("list", ACCOUNT).splitlines()]

    def test_a_scheduled_session_runs_on_time(self):
        session = self.work / "albums.uld"
        log = self.work / "albums.log"
        e2elib.write_session(session, e2elib.table_session("public", "album", "albums", "Replace"),
                             self.dbs.source_db(), self.dbs.target_db())
        os.chown(session, self.user.pw_uid, self.user.pw_gid)

        now = datetime.datetime.now()
        at = (now + datetime.timedelta(minutes=2 if now.second > 50 else 1)).replace(
            second=0, microsecond=0)
        self.tool_run("schedule", ACCOUNT, TASK, self.program,
                      'session="%s" logfile="%s"' % (session, log), at.strftime("%Y-%m-%dT%H:%M"))
        [row] = self.rows()
        self.assertEqual(row[0], TASK)
        self.assertEqual(row[1], "At %s on %s" % (at.strftime("%H:%M"), at.strftime("%x")))
        self.assertEqual(row[2], at.strftime("%x %H:%M"))
        self.assertEqual(row[3:5], ["Never", "Ready"])

        deadline = at + datetime.timedelta(seconds=90)
        while datetime.datetime.now() < deadline:
            [row] = self.rows()
            if row[6]:
                break
            time.sleep(2)
        log_text = log.read_text(errors="replace") if log.exists() else "(no log file)"
        self.assertEqual(row[6], "Completed (exit code 0)", "row %r, log:\n%s" % (row, log_text))
        started = datetime.datetime.strptime(row[3], "%x %H:%M")
        self.assertEqual(started, at)
        self.assertEqual(row[2], "Never")
        self.assertEqual(row[4], "No more runs")
        self.assertEqual(self.dbs.mdb["albums"].count_documents({}), e2elib.CHINOOK_COUNTS["album"])
        self.assertIn("Total Convert Records: 347", log_text)

        self.tool_run("delete", ACCOUNT, TASK)
        self.assertEqual(self.rows(), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
