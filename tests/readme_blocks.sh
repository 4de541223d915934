#!/usr/bin/env bash
# Runs the shell blocks of the README, of docs/*.md and of vormex/README.md
# as a newcomer would: in a fresh clone of the repository, one block after the other in
# the order they stand, each from the clone's top with `bash -e`, failing on
# the first command that fails. A block that must not run here says so in
# the line just above it:
#   <!-- not run: REASON -->          the block is shown, not run
#   <!-- run lines 1-N: REASON -->    only its first N lines run
# so that every other block, and every block added later, runs.
#
#   tests/readme_blocks.sh SOURCE_TREE
set -euo pipefail
src="$(cd "$1" && pwd)"
if ! git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
  echo "readme_blocks.sh: $src is no git checkout, so there is no fresh clone to run the blocks in: skipped"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
git clone -q --no-hardlinks "$src" "$work/clone"
mkdir "$work/home" "$work/tmp"

# Each block to a file of its own, with what to run of it.
blocks=0
for readme in README.md $(cd "$work/clone" && ls docs/*.md) vormex/README.md; do
  awk -v out="$work/block" -v readme="$readme" -v start="$blocks" '
    /^ *<!-- not run: .* -->$/ { mark = "skip"; reason = $0; sub(/^ */, "", reason); next }
    /^ *<!-- run lines 1-[0-9]+: .* -->$/ { mark = "head"; match($0, /1-[0-9]+:/); lines = substr($0, RSTART + 2, RLENGTH - 3) + 0; reason = $0; next }
    /^ *```sh$/ && !inside { inside = 1; n++; file = out "." (start + n); printf "" > file
                           print readme ":" NR ": " (mark == "" ? "run" : reason) > (file ".what")
                           if (mark == "head") print lines > (file ".lines"); else if (mark == "skip") print 0 > (file ".lines")
                           mark = ""; next }
    /^ *```/ && inside { inside = 0; close(file); next }
    inside { sub(/^   /, ""); print >> file }
    !/^[[:space:]]*$/ { mark = "" }
    END { print start + n > (out ".count") }' "$work/clone/$readme"
  blocks=$(cat "$work/block.count")
done

ran=0
for i in $(seq 1 "$blocks"); do
  what="$(cat "$work/block.$i.what")"
  body="$work/block.$i"
  if [ -f "$body.lines" ]; then
    keep=$(cat "$body.lines")
    if [ "$keep" -eq 0 ]; then
      echo "-- $what"
      continue
    fi
    head -n "$keep" "$body" >"$body.run"
  else
    cp "$body" "$body.run"
  fi
  echo "== $what"
  (cd "$work/clone" && env -u VORMEX_STATE -u VORMEX_MACHINE -u VORMEX_CLOCK \
     HOME="$work/home" TMPDIR="$work/tmp" XDG_STATE_HOME= bash -euo pipefail -x "$body.run") || {
    echo "readme_blocks.sh: the block at $what failed" >&2
    exit 1
  }
  ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || { echo "readme_blocks.sh: no block ran" >&2; exit 1; }
echo "readme_blocks.sh: $ran blocks ran as written"
