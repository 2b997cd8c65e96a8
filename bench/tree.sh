#!/usr/bin/env bash
# The main window's source tree for a schema with many tables:
#
#   bash bench/tree.sh [tables] [rounds]        (default 5000 tables, 7 rounds)
#
# Builds vod_bench_tree in build/release, starts throw-away servers (scripts/servers.sh) unless
# VOD_PG_HOST, VOD_PG_PORT, VOD_PG_USER and VOD_PG_PASSWORD name a PostgreSQL server of your own
# (the database vod_bench_tree is made there, dropped first when it exists), and prints the time
# from choosing the schema until the filled tree is painted (offscreen Qt platform).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build/release"
if [ "${VOD_SKIP_INSTALL:-0}" != "1" ]; then bash "$ROOT/scripts/install-deps.sh"; fi
if ! command -v go >/dev/null 2>&1 && [ -x /usr/local/go/bin/go ]; then
  export PATH="/usr/local/go/bin:$PATH"
fi
[ -f "$BUILD/build.ninja" ] ||
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target vod_bench_tree -j "${VOD_BUILD_JOBS:-2}"

SERVER_DIR=""
HOME_DIR="$(mktemp -d "${TMPDIR:-/tmp}/vod-bench-tree-XXXXXX")"
cleanup() {
  local rc=$?
  if [ -n "$SERVER_DIR" ]; then
    bash "$ROOT/scripts/servers.sh" stop "$SERVER_DIR" >/dev/null 2>&1 || true
    rm -rf "$SERVER_DIR"
  fi
  rm -rf "$HOME_DIR"
  exit "$rc"
}
trap cleanup EXIT
if [ -z "${VOD_PG_HOST:-}" ]; then
  SERVER_DIR="$(mktemp -d "${TMPDIR:-/tmp}/vod-bench-servers-XXXXXX")"
  bash "$ROOT/scripts/servers.sh" start "$SERVER_DIR" >/dev/null
  # shellcheck disable=SC1091
  source "$SERVER_DIR/env.sh"
  export VOD_PG_HOST="$VOD_TEST_PG_HOST" VOD_PG_PORT="$VOD_TEST_PG_PORT"
  export VOD_PG_USER="$VOD_TEST_PG_USER" VOD_PG_PASSWORD="$VOD_TEST_PG_PASSWORD"
fi
HOME="$HOME_DIR" XDG_CONFIG_HOME="$HOME_DIR/config" XDG_RUNTIME_DIR="$HOME_DIR" \
  "$BUILD/bench/vod_bench_tree" "$@" 2> >(grep -v propagateSizeHints >&2)
