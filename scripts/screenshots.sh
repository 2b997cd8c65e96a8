#!/usr/bin/env bash
# Pictures of the windowed front end, taken from the real program on a virtual X display:
#
#   bash scripts/screenshots.sh [output folder]
#
# Builds the program (build/release), starts throw-away PostgreSQL and FerretDB servers
# (scripts/servers.sh), loads the Chinook sample into PostgreSQL (with two views and a second
# schema) and copies its tables into MongoDB collections (psycopg2 and pymongo). Then, for
# each screen size (VOD_SCREENSHOT_SIZES, default "1280x800 1920x1080"), it starts Xvfb with the
# openbox window manager, runs vodrelle without parameters in a throw-away home folder, types the
# logon with xdotool as a person would, and captures with ImageMagick's import:
#
#   <size>-01-logon-source.png       logon dialog, PostgreSQL tab, filled in
#   <size>-02-logon-source-ssh.png   the same form's "SSH Tunnel" tab
#   <size>-03-logon-target.png       logon dialog, MongoDB tab, after the source connected
#   <size>-04-logon-connected.png    both connected, Ok ready
#   <size>-05-start-dialog.png       "Start a task - Vodrelle" after the logon
#   <size>-06-main-source-tree.png   main window, source tree expanded
#   <size>-07-main-target-tree.png   main window, target tree expanded
#   <size>-08-database-info.png      "Database Information"
#   <size>-09-log-window.png         "Show Log" as a child window on its tab
#   <size>-10-rename-dialog.png      "Rename Tab Name" for that tab (F2)
#   <size>-11-wizard-custom-data.png "Tools" -> "Scheduled Tasks", "New Task": the wizard's pages
#   <size>-12-wizard-task-name.png
#   <size>-13-wizard-trigger-details.png
#   <size>-14-wizard-account-info.png
#   <size>-15-wizard-finish.png
#   <size>-16-task-list.png          "Task Scheduler" with that task and one made beforehand
#   <size>-17-properties-task.png    the properties dialog of the first task, page by page
#   <size>-18-properties-schedule.png
#   <size>-19-properties-settings.png
#   <size>-20-table-source.png       table wizard: the table "album" chosen, its first rows
#   <size>-21-view-data.png          "View Data" on that table
#   <size>-22-table-target.png       the collection with the field map
#   <size>-23-table-summary.png      the summary with the rows, errors and log file options
#   <size>-24-table-output.png       the output page after the run
#   <size>-25-save-dialog.png        "Save Session" with a name typed
#   <size>-26-batch-dialog.png       "Create Batch File" after "Save & Make Batch File"
#   <size>-27-query-source.png       query wizard: a join typed and shown
#   <size>-28-query-target.png       its collection and field map
#   <size>-29-tables-source.png      tables-to-collections wizard: the tables of the schema
#   <size>-30-tables-target.png      the collections of the database and the import type
#   <size>-31-tables-map.png         the item map: tables, their collections, "Fields"
#   <size>-32-map-fields.png         "Map Fields" for one table
#   <size>-33-tables-summary.png     the summary
#   <size>-34-tables-output.png      the output page after the run
#   <size>-35-tables-map-results.png the item map with each table's result
#   <size>-36-similar-source.png     similar-tables wizard: two tables ticked
#   <size>-37-similar-target.png     their one collection with the field map
#   <size>-38-similar-output.png     the output page after the run, with the tables' progress
#   <size>-39-create-table.png       "Create Table" from the source tree, two columns typed in
#   <size>-40-view-table-struct.png  "View Table Struct" of the table album (read-only)
#   <size>-41-query-window.png       "View Collection" of album: the MongoDB query window
#   <size>-42-sql-window.png         "View Table Data" of track: the SQL window with its grid
#                                    (a second run of the program, logged on again)
#
# The task pictures (11-19) need root: the program then keeps its tasks in the crontab of the
# throw-away account of the task tests (tests/tasks/crontab-stand-in.sh), never in root's own.
#
# Every picture is the whole screen; the folder is printed at the end (default
# build/screenshots/<time>). Not part of the tests: it needs no assertion, it needs a person to
# look at the pictures. Steps wait a moment for the program; VOD_SCREENSHOT_DELAY scales the waits
# (default 1).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
OUT="${1:-$ROOT/build/screenshots/$(date +%Y%m%d-%H%M%S)}"
SIZES="${VOD_SCREENSHOT_SIZES:-1280x800 1920x1080}"
DELAY="${VOD_SCREENSHOT_DELAY:-1}"
BUILD="$ROOT/build/release"
PROGRAM="$BUILD/src/vodrelle"

say() { printf 'screenshots: %s\n' "$*" >&2; }
pause() { sleep "$(awk -v s="$1" -v d="$DELAY" 'BEGIN { print s * d }')"; }

if [ "${VOD_SKIP_INSTALL:-0}" != "1" ]; then
  bash "$ROOT/scripts/install-deps.sh"
fi
if ! command -v go >/dev/null 2>&1 && [ -x /usr/local/go/bin/go ]; then
  export PATH="/usr/local/go/bin:$PATH"
fi
for tool in Xvfb openbox xdotool import; do
  command -v "$tool" >/dev/null || { say "$tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done

say "building in $BUILD"
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" --target vodrelle task_tool -j "${VOD_BUILD_JOBS:-2}"
mkdir -p "$OUT"

# ------------------------------------------------------------------------------- servers, data
WORK="$(mktemp -d "${TMPDIR:-/tmp}/vod-screenshots-XXXXXX")"
# A folder of its own: the servers may run as other system users.
SERVER_DIR="$(mktemp -d "${TMPDIR:-/tmp}/vod-screenshot-servers-XXXXXX")"
XPIDS=()
CRONTAB_STAND_IN="$ROOT/tests/tasks/crontab-stand-in.sh"
TASKS=0
if [ "$(id -u)" -eq 0 ] && id "${VOD_TEST_CRONTAB_ACCOUNT:-vodcron}" >/dev/null 2>&1; then
  TASKS=1
else
  say "not root or no account vodcron: no pictures of the task windows"
fi
cleanup() {
  local rc=$?
  [ "$TASKS" = 1 ] && "$CRONTAB_STAND_IN" -r >/dev/null 2>&1 || true
  for pid in "${XPIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  bash "$ROOT/scripts/servers.sh" stop "$SERVER_DIR" >/dev/null 2>&1 || true
  rm -rf "$WORK" "$SERVER_DIR"
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

say "starting throw-away servers"
bash "$ROOT/scripts/servers.sh" start "$SERVER_DIR" >/dev/null
# shellcheck disable=SC1091
source "$SERVER_DIR/env.sh"
say "loading Chinook into PostgreSQL and converting it into MongoDB"
PGPASSWORD="$VOD_TEST_PG_PASSWORD" PGOPTIONS="-c client_min_messages=warning" psql -X -q \
  -h "$VOD_TEST_PG_HOST" -p "$VOD_TEST_PG_PORT" -U "$VOD_TEST_PG_USER" -d "$VOD_TEST_PG_DATABASE" \
  -v ON_ERROR_STOP=1 -f "$ROOT/tests/data/fixtures/chinook/chinook.sql" >/dev/null
PGPASSWORD="$VOD_TEST_PG_PASSWORD" psql -X -q -h "$VOD_TEST_PG_HOST" -p "$VOD_TEST_PG_PORT" \
  -U "$VOD_TEST_PG_USER" -d chinook -v ON_ERROR_STOP=1 >/dev/null <<'SQL'
CREATE VIEW public.album_list AS
  SELECT al.title AS album, ar.name AS artist FROM album al JOIN artist ar USING (artist_id);
CREATE VIEW public.invoice_totals AS
  SELECT customer_id, sum(total) AS total FROM invoice GROUP BY customer_id;
CREATE SCHEMA sales;
CREATE TABLE sales.leads (id int PRIMARY KEY, name text);
SQL
# Each table becomes a collection of the same name (copied with psycopg2 and pymongo).
/usr/bin/python3 - <<'PY'
import datetime
import decimal
import os

import psycopg2
import pymongo

e = os.environ
pg = psycopg2.connect(host=e["VOD_TEST_PG_HOST"], port=int(e["VOD_TEST_PG_PORT"]),
                      user=e["VOD_TEST_PG_USER"], password=e["VOD_TEST_PG_PASSWORD"],
                      dbname="chinook")
client = pymongo.MongoClient(e["VOD_TEST_MONGO_HOST"], int(e["VOD_TEST_MONGO_PORT"]),
                             username=e["VOD_TEST_MONGO_USER"],
                             password=e["VOD_TEST_MONGO_PASSWORD"], authSource="admin")
db = client["chinook"]


def bson_value(v):
    # What BSON has no type for: numerics as doubles, dates at midnight.
    if isinstance(v, decimal.Decimal):
        return float(v)
    if isinstance(v, datetime.date) and not isinstance(v, datetime.datetime):
        return datetime.datetime(v.year, v.month, v.day)
    return v


with pg.cursor() as cur:
    cur.execute("SELECT table_name FROM information_schema.tables WHERE table_schema = 'public' "
                "AND table_type = 'BASE TABLE'")
    for (table,) in cur.fetchall():
        cur.execute('SELECT * FROM public."%s" LIMIT 200' % table)
        names = [d[0] for d in cur.description]
        docs = [{n: bson_value(v) for n, v in zip(names, row) if v is not None}
                for row in cur.fetchall()]
        if docs:
            db[table].insert_many(docs)
PY

# ------------------------------------------------------------------------------- pictures
free_display() {
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { echo "$n"; return; }
  done
  return 1
}

shoot() {
  import -display "$DISPLAY" -window root "$OUT/$SIZE-$1.png"
  say "  $SIZE-$1.png"
}

# Waits until a window with this title exists (at most 30 s).
wait_window() {
  timeout 90 xdotool search --sync --name "$1" >/dev/null ||
    { say "no window \"$1\" appeared"; shoot "missing-window"; exit 1; }
}

type_text() { xdotool type --delay 15 -- "$1"; }
key() { xdotool key --delay 60 "$@"; }

# Types the logon of both databases as a person would (the first run also takes its pictures).
logon() {
  local shots="$1"
  wait_window "Vodrelle Logon"
  pause 1.5
  # The focus is on the first empty box, Username; Server and Port are two boxes before it.
  key shift+Tab shift+Tab ctrl+a
  type_text "$VOD_TEST_PG_HOST"
  key Tab ctrl+a
  type_text "$VOD_TEST_PG_PORT"
  key Tab
  type_text "$VOD_TEST_PG_USER"
  key Tab
  type_text "$VOD_TEST_PG_PASSWORD"
  key Tab space Tab ctrl+a
  type_text "chinook"
  pause 0.5
  if [ "$shots" = 1 ]; then
    shoot 01-logon-source
    key ctrl+Tab
    pause 0.5
    shoot 02-logon-source-ssh
    key ctrl+shift+Tab
    pause 0.3
  fi
  key Return
  # Connected, the MongoDB tab comes forward with the focus on its Server box.
  pause 3
  key ctrl+a
  type_text "$VOD_TEST_MONGO_HOST"
  key Tab ctrl+a
  type_text "$VOD_TEST_MONGO_PORT"
  key Tab
  type_text "$VOD_TEST_MONGO_USER"
  key Tab
  type_text "$VOD_TEST_MONGO_PASSWORD"
  key Tab space Tab
  type_text "admin"
  key Tab ctrl+a
  type_text "chinook"
  pause 0.5
  [ "$shots" = 1 ] && shoot 03-logon-target
  key Return
  pause 3
  [ "$shots" = 1 ] && shoot 04-logon-connected
  key Return
  wait_window "Start a task - Vodrelle"
  pause 2
}

# Starts the program in the home folder of this screen size.
start_program() {
  VOD_CRONTAB="$CRONTAB_STAND_IN" HOME="$HOME_DIR" XDG_CONFIG_HOME="$HOME_DIR/config" \
    XDG_RUNTIME_DIR="$HOME_DIR/runtime" QT_QPA_PLATFORM=xcb "$PROGRAM" >>"$WORK/vodrelle-$SIZE.log" 2>&1 &
  APP=$!
  XPIDS+=($APP)
}

stop_program() {
  key ctrl+q
  for _ in $(seq 50); do kill -0 "$APP" 2>/dev/null || break; sleep 0.1; done
  kill "$APP" 2>/dev/null || true
}

for SIZE in $SIZES; do
  say "$SIZE"
  N="$(free_display)"
  export DISPLAY=":$N"
  Xvfb "$DISPLAY" -screen 0 "${SIZE}x24" -nolisten tcp >"$WORK/xvfb-$N.log" 2>&1 &
  XPIDS+=($!)
  for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
  openbox >"$WORK/openbox-$N.log" 2>&1 &
  XPIDS+=($!)
  pause 1
  HOME_DIR="$WORK/home-$SIZE"
  mkdir -p "$HOME_DIR/config" "$HOME_DIR/runtime"
  chmod 700 "$HOME_DIR/runtime"
  start_program
  logon 1
  shoot 05-start-dialog
  key Escape
  pause 1
  shoot 06-main-source-tree
  # The tree's pop-up menu (the menu key) on the root: Refresh, Create Table.
  key Home Menu
  pause 0.5
  key Down Down Return
  wait_window "Create Table"
  pause 1
  type_text "invoice_note"
  # Alt+I inserts a column and starts typing its name; Tab goes to the next cell.
  key alt+i
  pause 0.5
  type_text "note_id"
  key Tab
  type_text "integer"
  key Tab Tab space Tab space
  key alt+i
  pause 0.5
  type_text "note"
  key Tab
  type_text "varchar(200)"
  key Tab
  type_text "none"
  key Tab
  pause 0.5
  shoot 39-create-table
  key Escape Escape
  pause 1
  # The table album under "Tables" (typing searches from the node after the current one): its
  # structure through the pop-up menu.
  key Home Down
  type_text "album"
  pause 0.5
  key Menu
  pause 0.5
  key Down Down Down Down Return
  wait_window "Create Table"
  pause 1.5
  shoot 40-view-table-struct
  key Escape
  pause 1
  # Ctrl+Tab turns the page of the tab widget that holds the focus.
  key ctrl+Tab
  pause 1
  shoot 07-main-target-tree
  # The collection album: Enter opens its query window.
  key Home Down
  type_text "album"
  pause 0.3
  key Return
  pause 3
  shoot 41-query-window
  # The Database menu opens on Logoff (Logon is disabled); one down is Database Information.
  key alt+d Down Return
  wait_window "Database Information"
  pause 2
  shoot 08-database-info
  key Escape
  pause 0.5
  # The Help menu opens on Show Log (Content is not available yet).
  key alt+h Return
  pause 1.5
  shoot 09-log-window
  key F2
  wait_window "Rename Tab Name"
  pause 0.5
  shoot 10-rename-dialog
  key Escape
  pause 0.3
  if [ "$TASKS" = 1 ]; then
    # One task in the list beforehand, made the way the wizard makes it.
    "$CRONTAB_STAND_IN" -r >/dev/null 2>&1 || true
    VOD_CRONTAB="$CRONTAB_STAND_IN" HOME="$HOME_DIR" XDG_CONFIG_HOME="$HOME_DIR/config" \
      "$BUILD/tests/tasks/task_tool" "$PROGRAM" schedule "" "Quarterly report" "" \
      "session=$HOME_DIR/report.uld" "$(date -d 'next month' +%Y-%m-01)T06:30"
    # "Tools": Up wraps round to its last entry, "Scheduled Tasks".
    key alt+t Up Return
    wait_window "Task Scheduler"
    pause 1
    key ctrl+n
    wait_window "Scheduled task wizard"
    pause 1
    shoot 11-wizard-custom-data
    key Return
    pause 0.5
    type_text "Nightly export"
    # "Perform this task:" comes next; two down is "Daily".
    key Tab Down Down
    pause 0.5
    shoot 12-wizard-task-name
    key Return
    pause 0.5
    # The hour of the start time takes the keys: two up is 02:00.
    key Up Up
    pause 0.5
    shoot 13-wizard-trigger-details
    key Return
    pause 0.5
    shoot 14-wizard-account-info
    key Return
    pause 0.5
    shoot 15-wizard-finish
    key Return
    pause 1.5
    shoot 16-task-list
    # The first row, then its properties.
    key Home Return
    wait_window "Properties"
    pause 1
    shoot 17-properties-task
    key ctrl+Tab
    pause 0.5
    shoot 18-properties-schedule
    key ctrl+Tab
    pause 0.5
    shoot 19-properties-settings
    key Escape
    pause 0.5
    key Escape
    pause 0.5
  fi

  # ----------------------------------------------------------------------------- the wizards
  # The File menu opens on its first wizard; the wizard windows are titled by their steps.
  open_wizard() {
    key alt+f
    pause 0.5
    local n
    for n in $(seq "$1"); do key Down; done
    key Return
  }
  # Table into collection: the table box has the keys when the page opens.
  open_wizard 0
  wait_window "^Source$"
  pause 1
  type_text "album"
  pause 2
  shoot 20-table-source
  key alt+d
  wait_window "^View Data$"
  pause 1.5
  shoot 21-view-data
  key Escape
  pause 0.5
  key alt+n
  wait_window "^Target$"
  pause 1.5
  shoot 22-table-target
  key alt+n
  wait_window "^Summary$"
  pause 1
  shoot 23-table-summary
  key alt+n
  wait_window "^Convert$"
  pause 4
  shoot 24-table-output
  key alt+s
  wait_window "^Save Session$"
  pause 0.5
  type_text "album session"
  pause 0.5
  shoot 25-save-dialog
  key alt+b
  wait_window "^Create Batch File$"
  pause 1
  shoot 26-batch-dialog
  key Return
  # "File ... Created.", then the script in the desktop's editor (or why it cannot be).
  pause 1.5
  key Return
  pause 1.5
  key Escape
  pause 0.5
  key alt+c
  pause 1.5

  # Query into collection.
  open_wizard 1
  wait_window "^Source$"
  pause 1
  type_text "select al.title, ar.name as artist, count(t.track_id) as tracks"
  key Return
  type_text "from album al join artist ar using (artist_id) join track t using (album_id)"
  key Return
  type_text "group by 1, 2 order by 3 desc"
  key alt+d
  pause 2.5
  shoot 27-query-source
  key alt+n
  wait_window "^Target$"
  pause 1.5
  shoot 28-query-target
  key Escape
  pause 1

  # Tables into collections: every table has a collection of its name here.
  open_wizard 2
  wait_window "^Open Source$"
  pause 1.5
  shoot 29-tables-source
  key alt+n
  wait_window "^Target$"
  pause 1.5
  shoot 30-tables-target
  key alt+n
  wait_window "^Map$"
  pause 3
  shoot 31-tables-map
  # The "Fields" cell of the first table (Space presses it).
  key Down Home Right Right space
  wait_window "^Map Fields$"
  pause 1.5
  shoot 32-map-fields
  key Escape
  pause 0.5
  key alt+n
  wait_window "^Summary$"
  pause 1
  shoot 33-tables-summary
  key alt+n
  wait_window "^Convert$"
  pause 8
  # A run with failed rows ends with an error box: the picture is of the output behind it.
  if xdotool search --name "^Error$" >/dev/null 2>&1; then
    key Return
    pause 1
  fi
  shoot 34-tables-output
  key alt+b
  pause 0.5
  key alt+b
  wait_window "^Map$"
  pause 1
  shoot 35-tables-map-results
  key Escape
  pause 1

  # Similar tables into one collection: two of them ticked.
  open_wizard 3
  wait_window "^Open Source$"
  pause 1.5
  key alt+e
  pause 0.3
  key Down Home Down Down space Down space
  pause 0.5
  shoot 36-similar-source
  key alt+n
  wait_window "^Target$"
  pause 1.5
  shoot 37-similar-target
  key alt+n
  wait_window "^Summary$"
  pause 1
  key alt+n
  wait_window "^Convert$"
  pause 4
  shoot 38-similar-output
  key alt+c
  pause 1
  # "Save changed session now?": No.
  key Escape
  pause 1
  stop_program

  # A second run in a fresh home folder (nothing remembered): the SQL window of the table track
  # (Enter in the source tree).
  HOME_DIR="$WORK/home-$SIZE-2"
  mkdir -p "$HOME_DIR/config" "$HOME_DIR/runtime"
  chmod 700 "$HOME_DIR/runtime"
  start_program
  logon 0
  key Escape
  pause 1
  key Home Down
  type_text "track"
  pause 0.3
  key Return
  pause 4
  shoot 42-sql-window
  stop_program
  for pid in "${XPIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  XPIDS=()
  wait 2>/dev/null || true
done

say "pictures in $OUT"
echo "$OUT"
