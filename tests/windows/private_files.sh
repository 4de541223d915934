#!/usr/bin/env bash
# The owner-only files of vormex.dll under Wine (private_files_test.cpp):
#   private_files.sh <wine> <program> <DLL folder> <scratch folder>
# The program makes a state file, this script gives it (and a lock file and
# a capture it plants) to another owner, and the program checks that each
# is refused. Giving a file away takes root: as another user, the program
# checks the rest and says it skipped those rows.
set -u
wine=$1 program=$2 dlls=$3 scratch=$4
rm -rf "$scratch"
mkdir -p "$scratch"
"$wine" "$program" make "Z:$dlls" "Z:$scratch" || exit 1
other=()
if [ "$(id -u)" = 0 ]; then
  mkdir -p "$scratch/other-lock" "$scratch/capture-other"
  printf '\0\0\0\0\0\0\0\0' >"$scratch/other-lock/state.json.lock"
  printf 'old line\n' >"$scratch/capture-other/capture.jsonl"
  chmod 600 "$scratch/other-state/state.json" "$scratch/other-lock/state.json.lock" "$scratch/capture-other/capture.jsonl"
  chown 65534 "$scratch/other-state/state.json" "$scratch/other-lock/state.json.lock" "$scratch/capture-other/capture.jsonl"
  other=(--other-owner)
fi
"$wine" "$program" check "${other[@]}" "Z:$dlls" "Z:$scratch"
