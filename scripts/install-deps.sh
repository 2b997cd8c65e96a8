#!/usr/bin/env bash
# Installs what building and testing the project needs, and only what is missing:
#   - the Debian packages of the toolchain, the libraries (Qt 6 for the windowed front end), the
#     test servers and the screenshot script (Xvfb, openbox, xdotool, ImageMagick);
#   - FerretDB v1.24.2 (MongoDB-compatible test server) built from its Go module;
#   - the system user that the SSH tests log in as;
#   - the throw-away account whose crontab the scheduled-task tests use.
# Safe to run again; when everything is present it finishes in well under a second or two.
set -euo pipefail

FERRETDB_VERSION=v1.24.2
TEST_USER=vodtest
# A throw-away password for a loopback-only test account; the test servers export it.
TEST_USER_PASSWORD='Vod-ssh-test-1'

log() { printf 'install-deps: %s\n' "$*" >&2; }

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO=(sudo)
  else
    log "not root and sudo is missing: cannot install system packages"
  fi
fi

# Go from the machine's own toolchain folder when it is not on PATH yet.
if ! command -v go >/dev/null 2>&1 && [ -x /usr/local/go/bin/go ]; then
  export PATH="/usr/local/go/bin:$PATH"
fi

# ---------------------------------------------------------------- Debian packages
PACKAGES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev googletest
  libpq-dev postgresql postgresql-client
  libssl-dev libssh-dev libpcre2-dev openssl
  openssh-server openssh-client
  python3-pymongo python3-psycopg2 python3-venv
  clang-format
  cron
  # The windowed front end (Qt 6 Widgets; its offscreen platform plugin comes with it) and the
  # screenshot script: a virtual X display, a small window manager for title bars, keyboard
  # input and screen capture. QScintilla is the editor of the SQL and query windows.
  qt6-base-dev qt6-qpa-plugins libqscintilla2-qt6-dev
  xvfb openbox xdotool imagemagick
)

is_installed() {
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = "installed" ]
}

APT_UPDATED=0
apt_install() {
  if [ "$APT_UPDATED" -eq 0 ]; then
    log "apt-get update"
    "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    APT_UPDATED=1
  fi
  log "apt-get install $*"
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$@"
}

missing=()
for pkg in "${PACKAGES[@]}"; do
  is_installed "$pkg" || missing+=("$pkg")
done
if ! command -v go >/dev/null 2>&1; then missing+=(golang); fi
# npm for the jongodb server (a Node.js of another origin brings its own npm).
if ! command -v npm >/dev/null 2>&1; then missing+=(nodejs npm); fi
if [ "${#missing[@]}" -gt 0 ]; then
  apt_install "${missing[@]}"
fi

# ---------------------------------------------------------------- Go new enough for FerretDB
# FerretDB v1.24.2 needs Go 1.24. Go 1.21 and later fetch the toolchain a module asks for as a
# Go module; an older Go (Debian 12 ships 1.19) is first replaced by a newer Debian build.
go_minor() {
  go env GOVERSION 2>/dev/null | sed -n 's/^go1\.\([0-9]*\).*/\1/p'
}

ferretdb_bin() { echo "$(go env GOPATH)/bin/ferretdb"; }

ferretdb_ok() {
  local bin
  bin="$(ferretdb_bin)"
  [ -x "$bin" ] || return 1
  # Read the whole output first: grep -q would stop reading early, and under pipefail the
  # SIGPIPE of the writer would count as a failed check.
  local version
  version="$("$bin" --version 2>/dev/null)" || return 1
  grep -q "^version: ${FERRETDB_VERSION}\$" <<<"$version"
}

if ! ferretdb_ok; then
  minor="$(go_minor)"
  if [ -z "$minor" ] || [ "$minor" -lt 21 ]; then
    # bookworm-backports carries newer Go builds.
    if ! grep -rqs "bookworm-backports" /etc/apt/sources.list /etc/apt/sources.list.d/; then
      log "adding bookworm-backports for a newer Go"
      echo "deb http://deb.debian.org/debian bookworm-backports main" |
        "${SUDO[@]}" tee /etc/apt/sources.list.d/vod-backports.list >/dev/null
      APT_UPDATED=0
    fi
    if [ "$APT_UPDATED" -eq 0 ]; then
      "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
      APT_UPDATED=1
    fi
    gopkg="$(apt-cache search --names-only '^golang-1\.[0-9]+-go$' |
      awk '{print $1}' | sort -t. -k2 -n | tail -n 1)"
    if [ -z "$gopkg" ]; then
      log "no Debian Go package newer than $(go env GOVERSION 2>/dev/null || echo none) found"
      exit 1
    fi
    log "apt-get install -t bookworm-backports $gopkg"
    "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q -t bookworm-backports "$gopkg"
    gover="${gopkg%-go}"
    export PATH="/usr/lib/go-${gover#golang-}/bin:$PATH"
    hash -r
  fi

  # ------------------------------------------------------------ FerretDB
  # `go install github.com/FerretDB/FerretDB/cmd/ferretdb@v1.24.2` alone gives a program that
  # stops at start-up: the release version is read from build/version/version.txt, which the
  # published module leaves out and which the project's own build generates. So the module is
  # fetched as `go install` would fetch it, the file is written, and the same command is built.
  log "building FerretDB ${FERRETDB_VERSION}"
  export GOTOOLCHAIN="${GOTOOLCHAIN:-auto}"
  export GOFLAGS="-buildvcs=false"
  work="$(mktemp -d)"
  trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
  moddir="$(cd "$work" && go mod download -json "github.com/FerretDB/FerretDB@${FERRETDB_VERSION}" |
    sed -n 's/^[[:space:]]*"Dir": "\(.*\)",$/\1/p')"
  if [ -z "$moddir" ] || [ ! -d "$moddir" ]; then
    log "could not fetch github.com/FerretDB/FerretDB@${FERRETDB_VERSION}"
    exit 1
  fi
  cp -r "$moddir" "$work/src"
  chmod -R u+w "$work/src"
  echo "${FERRETDB_VERSION}" >"$work/src/build/version/version.txt"
  mkdir -p "$(go env GOPATH)/bin"
  (cd "$work/src" && go build -trimpath -o "$work/ferretdb" ./cmd/ferretdb)
  install -m 0755 "$work/ferretdb" "$(ferretdb_bin)"
  if ! ferretdb_ok; then
    log "the FerretDB build does not report ${FERRETDB_VERSION}:"
    "$(ferretdb_bin)" --version >&2 || true
    exit 1
  fi
fi

# ---------------------------------------------------------------- in-memory MongoDB server
# A second target for the tests of values FerretDB does not store (decimal128, NaN, nested
# arrays): the npm package of the in-memory jongodb server ships a native program.
JONGODB_PACKAGE=@jongodb/memory-server-bin-linux-x64-gnu
JONGODB_VERSION=0.1.6
JONGODB_PREFIX=/usr/local/lib/vodrelle-test/jongodb
JONGODB_BIN="$JONGODB_PREFIX/node_modules/$JONGODB_PACKAGE/bin/jongodb"
jongodb_ok() {
  [ -x "$JONGODB_BIN" ] &&
    grep -q "\"version\": *\"$JONGODB_VERSION\"" "$JONGODB_PREFIX/node_modules/$JONGODB_PACKAGE/package.json" 2>/dev/null
}
if ! jongodb_ok; then
  log "installing $JONGODB_PACKAGE@$JONGODB_VERSION into $JONGODB_PREFIX"
  "${SUDO[@]}" mkdir -p "$JONGODB_PREFIX"
  "${SUDO[@]}" npm install --no-audit --no-fund --prefix "$JONGODB_PREFIX" \
    "$JONGODB_PACKAGE@$JONGODB_VERSION" >&2
  jongodb_ok || { log "the jongodb server is missing after npm install"; exit 1; }
fi

# ---------------------------------------------------------------- SSH test user
if ! id "$TEST_USER" >/dev/null 2>&1; then
  log "creating the SSH test user $TEST_USER"
  "${SUDO[@]}" useradd --create-home --shell /bin/bash "$TEST_USER"
  echo "${TEST_USER}:${TEST_USER_PASSWORD}" | "${SUDO[@]}" chpasswd
else
  # Keep the password the servers export, even for an account made elsewhere.
  echo "${TEST_USER}:${TEST_USER_PASSWORD}" | "${SUDO[@]}" chpasswd
fi

# ---------------------------------------------------------------- crontab test account
# The scheduled-task tests keep their tasks in this account's crontab (never in the crontab of
# the person running them) and let the cron daemon run one of them as this account.
CRON_TEST_USER=vodcron
if ! id "$CRON_TEST_USER" >/dev/null 2>&1; then
  log "creating the crontab test account $CRON_TEST_USER"
  "${SUDO[@]}" useradd --create-home --shell /bin/sh "$CRON_TEST_USER"
fi

log "all dependencies present"
