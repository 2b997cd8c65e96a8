#!/usr/bin/env bash
# The project's test command: installs what is missing, builds two configurations with CMake and
# Ninja, starts the test servers in a fresh temporary folder and runs every test in both builds.
#
#   bash scripts/test.sh              both configurations
#   bash scripts/test.sh release      only build/release (RelWithDebInfo)
#   bash scripts/test.sh asan         only build/asan (Debug, AddressSanitizer + UBSan)
#
# The configuration can also come from VOD_TEST_CONFIG (release, asan or all). VOD_BUILD_JOBS
# sets the build's parallel jobs (default 2), VOD_CTEST_JOBS the test runner's (default 1),
# VOD_SKIP_INSTALL=1 skips scripts/install-deps.sh. Exits non-zero when anything fails.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

choice="${1:-${VOD_TEST_CONFIG:-all}}"
case "$choice" in
  all) configs=(release asan) ;;
  release | asan) configs=("$choice") ;;
  *)
    echo "usage: $0 [release|asan|all]" >&2
    exit 2
    ;;
esac
build_jobs="${VOD_BUILD_JOBS:-2}"
ctest_jobs="${VOD_CTEST_JOBS:-1}"

stamp() { printf '\n=== %s [%s]\n' "$*" "$(date +%H:%M:%S)"; }

if [ "${VOD_SKIP_INSTALL:-0}" != "1" ]; then
  stamp "dependencies"
  bash "$ROOT/scripts/install-deps.sh"
fi
# The machine's Go folder, for finding FerretDB.
if ! command -v go >/dev/null 2>&1 && [ -x /usr/local/go/bin/go ]; then
  export PATH="/usr/local/go/bin:$PATH"
fi

cmake_args() {
  case "$1" in
    release) echo "-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOD_SANITIZE=OFF" ;;
    asan) echo "-DCMAKE_BUILD_TYPE=Debug -DVOD_SANITIZE=ON" ;;
  esac
}

for config in "${configs[@]}"; do
  stamp "configure and build build/$config"
  # shellcheck disable=SC2046
  cmake -S "$ROOT" -B "$ROOT/build/$config" -G Ninja $(cmake_args "$config")
  cmake --build "$ROOT/build/$config" -j "$build_jobs"
done

SERVER_DIR="$(mktemp -d "${TMPDIR:-/tmp}/vod-servers-XXXXXX")"
cleanup() {
  local rc=$?
  bash "$ROOT/scripts/servers.sh" stop "$SERVER_DIR" || true
  rm -rf "$SERVER_DIR"
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

stamp "start test servers"
bash "$ROOT/scripts/servers.sh" start "$SERVER_DIR"
# shellcheck disable=SC1091
source "$SERVER_DIR/env.sh"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

failed=()
for config in "${configs[@]}"; do
  stamp "tests of build/$config"
  if ! ctest --test-dir "$ROOT/build/$config" --output-on-failure -j "$ctest_jobs"; then
    failed+=("$config")
  fi
done

if [ "${#failed[@]}" -gt 0 ]; then
  stamp "FAILED: tests of ${failed[*]}"
  exit 1
fi
stamp "all tests passed (${configs[*]})"
