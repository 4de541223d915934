#!/usr/bin/env bash
# promtool's check of the alerting rules and their unit tests.
#   alert-rules.sh FOLDER     (the folder of raid-alerts.yml and raid-alerts.test.yml)
set -euo pipefail
if ! command -v promtool >/dev/null; then
  echo "prometheus_alert_rules: skipped: promtool is not installed (scripts/deps.sh prometheus installs it)"
  exit 77
fi
promtool check rules "$1/raid-alerts.yml"
promtool test rules "$1/raid-alerts.test.yml"
