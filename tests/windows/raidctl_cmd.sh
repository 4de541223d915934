#!/usr/bin/env bash
# raidctl.cmd under Wine's cmd, with a stand-in java.exe (fake_java.c) that
# reports the data model it is told to and prints the arguments it is given:
#   raidctl_cmd.sh <wine> <raidctl.cmd as built> <folder of the stand-in's bin\java.exe> <scratch folder>
# The launcher from a folder and from a drive root (Wine's drive R: mapped
# to a folder of the prefix), and refusing a 64-bit or missing java.exe,
# named by JAVA_HOME or found on the PATH.
set -u
wine=$1 launcher=$2 jdk=$3 scratch=$4
if [ -z "${WINEPREFIX:-}" ]; then
  echo "raidctl_cmd.sh: WINEPREFIX is not set (scripts/test-windows sets it); not run"
  exit 77
fi
rm -rf "$scratch"
mkdir -p "$scratch/folder"
cp "$launcher" "$scratch/folder/raidctl.cmd"
ln -sfn "$scratch/folder" "$WINEPREFIX/dosdevices/r:"
win() { echo "Z:${1//\//\\}"; }
failed=0
# check <what> <expected status> <expected output, lines joined by |> <command...>
check() {
  local what=$1 want=$2 expected=$3
  shift 3
  local out status
  "$@" >"$scratch/said.txt" 2>&1
  status=$?
  out=$(tr -d '\r' <"$scratch/said.txt" | paste -sd'|')
  if [ "$status" != "$want" ] || [ "$out" != "$expected" ]; then
    echo "FAIL $what"
    echo "    status $status (expected $want)"
    echo "    said:     $out"
    echo "    expected: $expected"
    failed=$((failed + 1))
  fi
}
home=$(win "$jdk/..")
folder=$(win "$scratch/folder")
export VORMEX_STATE='C:\state.json'
JAVA_HOME=$home check "from a drive root" 0 \
  '[-Dcom.kelvora.raid.library.path=R:\.]|[-jar]|[R:\raidctl.jar]|[show]|[--json]' \
  "$wine" cmd /c 'R:\raidctl.cmd' show --json
JAVA_HOME=$home check "from a folder" 0 \
  "[-Dcom.kelvora.raid.library.path=$folder\\.]|[-jar]|[$folder\\raidctl.jar]|[status]" \
  "$wine" cmd /c "$folder\\raidctl.cmd" status
JAVA_HOME=$home FAKE_JAVA_MODEL=64 check "a 64-bit java.exe named by JAVA_HOME" 1 \
  "raidctl.cmd: $home\\bin\\java.exe is a 64-bit Java runtime, and the DLLs of this folder are 32-bit: set JAVA_HOME to a 32-bit Java 17 or later" \
  "$wine" cmd /c 'R:\raidctl.cmd' show
WINEPATH=$(win "$jdk") FAKE_JAVA_MODEL=64 check "a 64-bit java.exe on the PATH" 1 \
  "raidctl.cmd: $(win "$jdk")\\java.exe is a 64-bit Java runtime, and the DLLs of this folder are 32-bit: set JAVA_HOME to a 32-bit Java 17 or later" \
  env -u JAVA_HOME "$wine" cmd /c 'R:\raidctl.cmd' show
JAVA_HOME='Z:\no\such\jdk' check "no java.exe where JAVA_HOME says" 1 \
  'raidctl.cmd: Z:\no\such\jdk\bin\java.exe does not run as a Java runtime: set JAVA_HOME to a 32-bit Java 17 or later' \
  "$wine" cmd /c 'R:\raidctl.cmd' show
rm -f "$WINEPREFIX/dosdevices/r:"
echo "raidctl_cmd: $((5 - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
