#!/usr/bin/env bash
# Compares the next run times of next_run_cases with croniter (PyPI), installed into a virtual
# environment under the build folder on first use.
#   check_next_run.sh <next_run_cases program> <venv folder>
set -euo pipefail
program=$1
venv=$2
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ ! -x "$venv/bin/python" ] || ! "$venv/bin/python" -c 'import croniter' 2>/dev/null; then
  rm -rf "$venv"
  /usr/bin/python3 -m venv "$venv"
  "$venv/bin/pip" install --quiet --disable-pip-version-check 'croniter>=2'
fi
"$program" | "$venv/bin/python" "$here/check_next_run.py"
