#!/usr/bin/env bash
# The benchmark: our command-line run of a Table-to-Collection session against the tools users
# would otherwise pick, on the same PostgreSQL table and the same MongoDB-compatible server.
#
#   bash bench/run.sh [N]          N rows in bench_rows (default 1,000,000)
#
# Also runs the same session from the conversion wizard (vod_bench_wizard, Qt offscreen: the main
# window logs on, opens the session at its summary and runs it) and compares it with the
# command-line run ("wizard/ours").
#
# What it does, in order: installs what is missing (scripts/install-deps.sh, the Debian package
# "time"; VOD_SKIP_INSTALL=1 skips it), builds the program and the read-and-convert benchmark in
# build/release (RelWithDebInfo), builds mongoimport from the MongoDB database tools module with
# `go install` (peer B; skipped with a note when that fails), starts throw-away PostgreSQL and
# FerretDB servers unless VOD_PG_* and VOD_MONGO_* name servers of your own, and runs
# bench/bench.py, which prints the figures and writes build/bench-results/<time>/results.json.
#
# Servers of your own: VOD_PG_HOST, VOD_PG_PORT, VOD_PG_USER, VOD_PG_PASSWORD, VOD_PG_DATABASE
# (the table bench_rows is made there), VOD_MONGO_HOST, VOD_MONGO_PORT, VOD_MONGO_DATABASE
# (default vod_bench) and optionally VOD_MONGO_USER, VOD_MONGO_PASSWORD, VOD_MONGO_AUTHDB.
# Other knobs: VOD_BENCH_SKIP_5N=1 (no memory run at 5 x N), VOD_MONGOIMPORT (a mongoimport to
# use), VOD_BUILD_JOBS (default 2). Extra arguments after N go to bench/bench.py.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

ROWS="${1:-1000000}"
shift || true
case "$ROWS" in
  '' | *[!0-9]*)
    echo "usage: bash bench/run.sh [N] [bench.py options]" >&2
    exit 2
    ;;
esac
[ "$ROWS" -gt 0 ] || { echo "N must be positive" >&2; exit 2; }

JOBS="${VOD_BUILD_JOBS:-2}"
BUILD="$ROOT/build/release"
# A pinned revision of github.com/mongodb/mongo-tools (the module has no semantic versions).
MONGO_TOOLS_VERSION=v0.0.0-20250715155915-887641268977
TOOLS="$ROOT/build/bench-tools"

note() { printf 'bench: %s\n' "$*" >&2; }

SUDO=()
[ "$(id -u)" -eq 0 ] || SUDO=(sudo)

# ------------------------------------------------------------------------------ dependencies
if [ "${VOD_SKIP_INSTALL:-0}" != "1" ]; then
  bash "$ROOT/scripts/install-deps.sh"
  if [ ! -x /usr/bin/time ]; then
    note "installing the Debian package time"
    "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends time ||
      { "${SUDO[@]}" apt-get update -q && "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends time; }
  fi
fi
[ -x /usr/bin/time ] || { note "/usr/bin/time is missing (Debian package time)"; exit 1; }
if ! command -v go >/dev/null 2>&1 && [ -x /usr/local/go/bin/go ]; then
  export PATH="/usr/local/go/bin:$PATH"
fi

# ------------------------------------------------------------------------------ build
note "building in $BUILD"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# grep -c reads the whole list: grep -q would stop early and, under pipefail, ninja's SIGPIPE
# would make a present target look missing.
has_target() { [ "$(ninja -C "$1" -t targets all 2>/dev/null | grep -c "^$2:")" -gt 0 ]; }

PROGRAM=""
if has_target "$BUILD" vodrelle; then
  cmake --build "$BUILD" --target vodrelle -j "$JOBS"
  PROGRAM="$BUILD/src/vodrelle"
  [ -x "$PROGRAM" ] || PROGRAM="$(find "$BUILD" -type f -name vodrelle -perm -u+x | head -n 1)"
fi
if [ -z "$PROGRAM" ]; then
  note "the program vodrelle is not part of the build yet: our figures are left out"
fi

READ_PROGRAM=""
if has_target "$BUILD" vod_bench_read; then
  cmake --build "$BUILD" --target vod_bench_read -j "$JOBS"
  READ_PROGRAM="$BUILD/bench/vod_bench_read"
else
  # The project does not build bench/ itself: build it on its own next to the release build.
  cmake -S "$ROOT/bench" -B "$ROOT/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$ROOT/build/bench" --target vod_bench_read -j "$JOBS"
  READ_PROGRAM="$ROOT/build/bench/vod_bench_read"
fi

# The same session run from the conversion wizard (needs the Qt front end in the build).
WIZARD_PROGRAM=""
if has_target "$BUILD" vod_bench_wizard; then
  cmake --build "$BUILD" --target vod_bench_wizard -j "$JOBS"
  WIZARD_PROGRAM="$BUILD/bench/vod_bench_wizard"
else
  note "vod_bench_wizard is not part of the build (no Qt front end): the wizard run is left out"
fi

# ------------------------------------------------------------------------------ mongoimport
MONGOIMPORT="${VOD_MONGOIMPORT:-}"
if [ -z "$MONGOIMPORT" ] && command -v mongoimport >/dev/null 2>&1; then
  MONGOIMPORT="$(command -v mongoimport)"
fi
if [ -z "$MONGOIMPORT" ]; then
  MONGOIMPORT="$TOOLS/mongoimport"
  if [ ! -x "$MONGOIMPORT" ]; then
    note "building mongoimport ($MONGO_TOOLS_VERSION) with go install"
    gobin="$(mktemp -d)"
    if command -v go >/dev/null 2>&1 &&
      GOBIN="$gobin" GOFLAGS=-buildvcs=false GOTOOLCHAIN="${GOTOOLCHAIN:-auto}" \
        go install "github.com/mongodb/mongo-tools/mongoimport/main@$MONGO_TOOLS_VERSION" >&2; then
      mkdir -p "$TOOLS"
      mv "$gobin/main" "$MONGOIMPORT"
    else
      note "mongoimport could not be built: peer B is skipped"
      MONGOIMPORT=""
    fi
    rm -rf "$gobin"
  fi
fi

# ------------------------------------------------------------------------------ servers
SERVER_DIR=""
cleanup() {
  local rc=$?
  if [ -n "$SERVER_DIR" ]; then
    bash "$ROOT/scripts/servers.sh" stop "$SERVER_DIR" || true
    rm -rf "$SERVER_DIR"
  fi
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ -n "${VOD_PG_HOST:-}" ]; then
  for v in VOD_PG_PORT VOD_PG_USER VOD_PG_DATABASE VOD_MONGO_HOST VOD_MONGO_PORT; do
    [ -n "${!v:-}" ] || { note "$v must be set together with VOD_PG_HOST"; exit 2; }
  done
  export VOD_PG_PASSWORD="${VOD_PG_PASSWORD:-}"
  export VOD_MONGO_DATABASE="${VOD_MONGO_DATABASE:-vod_bench}"
  note "using the given servers: PostgreSQL $VOD_PG_HOST:$VOD_PG_PORT/$VOD_PG_DATABASE, MongoDB $VOD_MONGO_HOST:$VOD_MONGO_PORT/$VOD_MONGO_DATABASE"
else
  SERVER_DIR="$(mktemp -d "${TMPDIR:-/tmp}/vod-bench-servers-XXXXXX")"
  bash "$ROOT/scripts/servers.sh" start "$SERVER_DIR"
  # shellcheck disable=SC1091
  source "$SERVER_DIR/env.sh"
  export VOD_PG_HOST="$VOD_TEST_PG_HOST" VOD_PG_PORT="$VOD_TEST_PG_PORT"
  export VOD_PG_USER="$VOD_TEST_PG_USER" VOD_PG_PASSWORD="$VOD_TEST_PG_PASSWORD"
  export VOD_PG_DATABASE=vod_bench
  PGPASSWORD="$VOD_PG_PASSWORD" psql -X -q -h "$VOD_PG_HOST" -p "$VOD_PG_PORT" -U "$VOD_PG_USER" \
    -d "$VOD_TEST_PG_DATABASE" -v ON_ERROR_STOP=1 -c "CREATE DATABASE vod_bench"
  export VOD_MONGO_HOST="$VOD_TEST_MONGO_HOST" VOD_MONGO_PORT="$VOD_TEST_MONGO_PORT"
  export VOD_MONGO_USER="$VOD_TEST_MONGO_USER" VOD_MONGO_PASSWORD="$VOD_TEST_MONGO_PASSWORD"
  export VOD_MONGO_AUTHDB=admin VOD_MONGO_DATABASE=vod_bench
fi

# ------------------------------------------------------------------------------ run
WORK="$ROOT/build/bench-results/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$WORK"
args=(--rows "$ROWS" --work "$WORK" --read-program "$READ_PROGRAM")
[ -n "$PROGRAM" ] && args+=(--program "$PROGRAM")
[ -n "$MONGOIMPORT" ] && args+=(--mongoimport "$MONGOIMPORT")
[ -n "$WIZARD_PROGRAM" ] && args+=(--wizard-program "$WIZARD_PROGRAM")
[ "${VOD_BENCH_SKIP_5N:-0}" = "1" ] && args+=(--skip-5n)
if [ -z "$PROGRAM" ]; then
  args+=(--only peer_a peer_b ceiling read)
fi
note "results go to $WORK"
/usr/bin/python3 "$ROOT/bench/bench.py" "${args[@]}" "$@"
