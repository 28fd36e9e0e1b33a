#!/usr/bin/env bash
# The nightly job's systemd service keeps an exposure of at most 3.0 in
# systemd-analyze security, rated from the unit file alone (--offline, so
# no running systemd is needed). Skipped (status 77) without systemd-analyze.
#
#   bash tests/service_hardening_test.sh
set -euo pipefail

unit=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/examples/systemd/bbs-nightly.service
if ! command -v systemd-analyze >/dev/null; then
  echo "systemd-analyze is not installed (apt-get install systemd)"
  exit 77
fi
# --threshold counts tenths: 30 is an exposure of 3.0.
if ! report=$(systemd-analyze security --offline=true --threshold=30 "$unit" 2>&1); then
  echo "$report" | grep -v '^✓'
  exit 1
fi
echo "$report" | tail -n 1
