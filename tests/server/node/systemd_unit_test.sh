#!/usr/bin/env bash
# Checks the systemd unit with systemd-analyze: it parses without a single
# warning, its command exists (the built program stands in for the
# installed one) and its exposure stays below 2.0 of 10. Exits 77 (skipped)
# where systemd is not installed.
# Usage: systemd_unit_test.sh UNIT_FILE KLYRA_SERVER
set -euo pipefail
unit="$1"
server="$2"
if ! command -v systemd-analyze >/dev/null; then
  echo "systemd-analyze is not installed: skipped"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
sed "s#/usr/bin/klyra-server#$server#" "$unit" >"$work/klyra-server.service"

# The man page is the package's; the build tree has none.
if ! out="$(systemd-analyze verify --man=no "$work/klyra-server.service" 2>&1)" || [ -n "$out" ]; then
  echo "systemd-analyze verify failed or warned:"
  echo "$out"
  exit 1
fi
if ! out="$(systemd-analyze security --offline=true --threshold=20 "$work/klyra-server.service" 2>&1)"; then
  echo "the unit's exposure is above 2.0:"
  echo "$out"
  exit 1
fi
echo "$out" | tail -n 1
