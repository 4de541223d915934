#!/usr/bin/env bash
# Installs Debian's prometheus package (the server and promtool) for the
# tests that need it. Never fails: where it cannot be installed those tests
# are skipped, each saying so in one line.
if ! "$1/scripts/deps.sh" prometheus >/dev/null 2>&1; then
  echo "prometheus: not installed (scripts/deps.sh prometheus failed); the tests that need it are skipped"
fi
exit 0
