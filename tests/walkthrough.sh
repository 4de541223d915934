#!/usr/bin/env bash
# Runs the walkthrough of the README as written: the shell block that follows
# the line "<!-- walkthrough -->", in a fresh directory whose "build" is the
# build tree, with HOME pointing there too.
#
#   tests/walkthrough.sh BUILD_DIR README
set -euo pipefail
build="$(cd "$1" && pwd)"
readme="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ln -s "$build" "$work/build"
awk '/^<!-- walkthrough -->$/ { found = 1; next }
     found && /^```/ { if (inside) exit; inside = 1; next }
     inside { print }' "$readme" >"$work/walkthrough.sh"
if [ ! -s "$work/walkthrough.sh" ]; then
  echo "walkthrough.sh: no walkthrough block in $readme" >&2
  exit 1
fi
cd "$work"
unset VORMEX_MACHINE VORMEX_CLOCK VORMEX_STATE
HOME="$work" bash -euo pipefail -x "$work/walkthrough.sh"

# What the README says comes of it.
export PATH="$work/build:$work/build/bin:$PATH" VORMEX_STATE="$work/raid-demo.json"
raidctl ld show -c 0 -d 3 | grep -q '^  status: *online$'
events="$(raidctl events -c 0)"
for text in "Logical drive 3 created (RAID 1" "Initialization completed on logical drive 3" \
            "Physical drive 11 failed" "Logical drive 3 critical" \
            "Rebuild started on logical drive 3 onto physical drive 9" \
            "Rebuild completed on logical drive 3" "Logical drive 3 online"; do
  if ! grep -qF "$text" <<<"$events"; then
    echo "walkthrough.sh: the event log lacks \"$text\"" >&2
    exit 1
  fi
done
echo "walkthrough.sh: the walkthrough ran as written"
