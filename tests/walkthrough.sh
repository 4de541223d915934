#!/usr/bin/env bash
# Runs the walkthrough of the README as written: the shell block that follows
# the line "<!-- walkthrough -->", in a fresh directory whose "build" is the
# build tree, with HOME and TMPDIR pointing there too. Just before the
# block's clean-up (its line "# Clean up: ...") it checks what the README
# says comes of it; after the block, that the walkthrough left nothing
# behind: no file of its own, no temporary folder, none of its variables.
#
#   tests/walkthrough.sh BUILD_DIR README
set -euo pipefail
build="$(cd "$1" && pwd)"
readme="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ln -s "$build" "$work/build"
mkdir "$work/tmp"
awk '/^<!-- walkthrough -->$/ { found = 1; next }
     found && /^```/ { if (inside) exit; inside = 1; next }
     inside { print }' "$readme" >"$work/block.sh"
if ! grep -q '^# Clean up' "$work/block.sh"; then
  echo "walkthrough.sh: no walkthrough block with a '# Clean up' part in $readme" >&2
  exit 1
fi

# What the README says comes of it, while the demo's machine is there.
cat >"$work/check.sh" <<'CHECK'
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
CHECK
# Left behind: anything in the work folder but what this script put there,
# or the walkthrough's variables.
cat >"$work/left.sh" <<'LEFT'
left="$(cd "$WALKTHROUGH_WORK" && find . -mindepth 1 ! -path ./build ! -path ./tmp \
        ! -path ./block.sh ! -path ./check.sh ! -path ./left.sh ! -path ./walkthrough.sh)"
if [ -n "$left" ]; then
  echo "walkthrough.sh: the walkthrough left behind:" $left >&2
  exit 1
fi
for var in demo VORMEX_STATE VORMEX_CLOCK; do
  if [ -n "${!var+set}" ]; then
    echo "walkthrough.sh: the walkthrough left $var set" >&2
    exit 1
  fi
done
LEFT
awk -v check="$work/check.sh" -v left="$work/left.sh" \
    '/^# Clean up/ && !done { print "source \"" check "\""; done = 1 } { print }
     END { print "source \"" left "\"" }' "$work/block.sh" >"$work/walkthrough.sh"

cd "$work"
unset VORMEX_MACHINE VORMEX_CLOCK VORMEX_STATE
HOME="$work" TMPDIR="$work/tmp" WALKTHROUGH_WORK="$work" bash -euo pipefail -x "$work/walkthrough.sh"
echo "walkthrough.sh: the walkthrough ran as written and cleaned up after itself"
