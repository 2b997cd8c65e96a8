#!/usr/bin/python3
"""The two run modes as separate programs: the command line never needs the windowed front end
(libvodrelle-gui.so, which links Qt), and the windowed mode starts from that library when there
is a display.

- The program itself does not link Qt.
- A copy of the program without the front-end library beside it runs a session from the command
  line as before, and in the windowed mode says what is missing (exit code 1).
- With the library and the offscreen platform the main window comes up and closes (a test switch
  closes it right after start) with exit code 0: the library loads and finds every symbol of the
  core in the program.
- Without any display the windowed mode refuses with a message."""

import os
import shutil
import subprocess
import unittest
from pathlib import Path

import e2elib as e

DB = None
FRONT_END = "libvodrelle-gui.so"


def setUpModule():
    global DB
    DB = e.Databases("e2e_windowed")


def tearDownModule():
    if DB is not None:
        DB.close()


NO_DISPLAY = {"DISPLAY": None, "WAYLAND_DISPLAY": None, "QT_QPA_PLATFORM": None}


class WindowedModeTest(e.E2ETestCase):
    def program_without_front_end(self):
        folder = self.home.root / "bin"
        folder.mkdir(exist_ok=True)
        copy = folder / "vodrelle"
        shutil.copy2(e.program_path(), copy)
        self.assertFalse((folder / FRONT_END).exists())
        return str(copy)

    def test_the_program_does_not_link_qt(self):
        dynamic = subprocess.run(["readelf", "-d", e.program_path()], stdout=subprocess.PIPE,
                                 check=True).stdout.decode()
        needed = [l for l in dynamic.splitlines() if "(NEEDED)" in l]
        self.assertTrue(needed, dynamic)
        self.assertFalse([l for l in needed if "Qt" in l], "\n".join(needed))
        self.assertTrue((Path(e.program_path()).parent / FRONT_END).is_file(),
                        "the build put no front-end library beside the program")

    def test_a_session_runs_from_the_command_line_without_the_front_end(self):
        program = self.program_without_front_end()
        session = e.write_session(self.home.root / "invoices.uld",
                                  e.table_session("public", "invoice", "invoices_no_gui", "Replace"),
                                  DB.source_db(), DB.target_db())
        run = self.home.run(["session=" + str(session)], program=program, env=NO_DISPLAY)
        self.assertExit(run, 0)
        self.assertEqual(DB.mdb["invoices_no_gui"].count_documents({}), e.CHINOOK_COUNTS["invoice"])

    def test_windowed_mode_without_the_front_end_says_what_is_missing(self):
        program = self.program_without_front_end()
        run = self.home.run([], program=program, with_log=False,
                            env={"QT_QPA_PLATFORM": "offscreen"})
        self.assertExit(run, 1)
        self.assertIn(FRONT_END, run.stderr)
        self.assertIn("not installed", run.stderr)

    def test_windowed_mode_opens_the_main_window(self):
        run = self.home.run([], with_log=False,
                            env=dict(NO_DISPLAY, QT_QPA_PLATFORM="offscreen",
                                     VOD_GUI_QUIT_AFTER_START="1"))
        self.assertExit(run, 0)
        self.assertNotIn("cannot be loaded", run.stderr)

    def test_windowed_mode_needs_a_display(self):
        run = self.home.run([], with_log=False, env=NO_DISPLAY)
        self.assertExit(run, 1)
        self.assertIn("needs a display", run.stderr)


if __name__ == "__main__":
    unittest.main()
