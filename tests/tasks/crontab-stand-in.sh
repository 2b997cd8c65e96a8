#!/bin/sh
# Stands in for crontab(1) in the task tests, so that no test reads or writes the crontab of the
# person running them. It forwards to the real crontab program, but always for the throw-away
# account $VOD_TEST_CRONTAB_ACCOUNT (default vodcron, made by scripts/install-deps.sh): without
# -u (the user running the tests) it uses that account's crontab; -u with any other account is
# refused.
#
# VOD_TEST_CRONTAB_REFUSE=1 makes every write fail the way crontab refuses a bad file (after
# reading the whole input), so that tests can show a failed write changes nothing.
set -eu
account="${VOD_TEST_CRONTAB_ACCOUNT:-vodcron}"
if [ "${1:-}" = "-u" ]; then
  if [ "${2:-}" != "$account" ]; then
    echo "crontab stand-in: refusing the crontab of ${2:-nobody} (tests use only $account)" >&2
    exit 1
  fi
  shift 2
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "crontab stand-in: the task tests need root (crontab -u $account)" >&2
  exit 1
fi
if [ "${1:-}" = "-" ] && [ "${VOD_TEST_CRONTAB_REFUSE:-0}" = "1" ]; then
  cat >/dev/null
  echo '"-":3: bad minute' >&2
  echo "errors in crontab file, can't install." >&2
  exit 1
fi
exec crontab -u "$account" "$@"
