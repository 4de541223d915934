#!/usr/bin/env bash
# Captures machines through the bridge and replays them: for each machine,
# the replacement library forwards every call to a second copy of itself
# (standing in for the maker's library) and captures them; vormexctl import
# builds a machine description from the capture; the replayed machine must
# answer `raidctl show --json` and every call of the peer classes
# (MachineDump) exactly as the captured one did, and as the machine answers
# without forwarding, and answer every library call of those with the very
# records captured.
#
#   tests/java/capture_replay.sh BUILD_DIR JAVA CLASSPATH VOCABULARY MACHINE...
# A MACHINE of "-" is the built-in machine.
set -euo pipefail
build="$1" java="$2" classpath="$3" vocabulary="$4"
shift 4
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/maker"
cp "$build/lib/libvormex.so" "$work/maker/libvormex.so"
export VORMEX_CLOCK=frozen
unset VORMEX_FORWARD VORMEX_CAPTURE
# An empty VORMEX_STATE: every raidctl run keeps a machine of its own, and
# the user's default state file is left alone.
export VORMEX_STATE=

# Every JVM runs with JNI checks, which must stay silent.
quiet() {
  if grep -F -q -e "WARNING in native method" -e "WARNING: JNI local refs" -e "FATAL ERROR in native method" "$1"; then
    cat "$1" >&2
    echo "capture_replay: the JNI checks complained" >&2
    exit 1
  fi
}
# The calls of the peer classes.
dump() {
  "$java" -Xcheck:jni -XX:+DisplayVMOutputToStderr "-Djava.library.path=$build/lib" \
    "-Dkelvora.vocabulary=$vocabulary" -cp "$classpath" com.kelvora.raid.MachineDump >"$1" 2>"$1.err"
  quiet "$1.err"
}
# raidctl show --json into $1; its complaints and exit status are part of
# what it answers.
show() {
  local status=0
  JAVA_TOOL_OPTIONS=-Xcheck:jni "$build/raidctl" show --json >"$1" 2>&1 || status=$?
  quiet "$1"
  echo "exit status $status" >>"$1"
}
# Both views of one machine, into files with prefix $1.
views() {
  dump "$1.calls"
  show "$1.show"
}
# The calls of a capture without what differs from run to run (process,
# thread, sequence, time).
records() {
  grep -v '^{"capture"' "$1" |
    sed -E 's/"pid":[0-9]+,"thread":[0-9]+,"sequence":[0-9]+,"time":[0-9]+,//; s/,"elapsed":[0-9]+\}$/}/'
}
same() {
  if ! cmp -s "$1" "$2"; then
    echo "capture_replay: $3: $1 and $2 differ" >&2
    diff "$1" "$2" | head -20 >&2
    exit 1
  fi
}

n=0
for machine in "$@"; do
  n=$((n + 1))
  at="$work/$n"
  if [ "$machine" = - ]; then unset VORMEX_MACHINE; else export VORMEX_MACHINE="$machine"; fi
  views "$at.direct"
  VORMEX_FORWARD="$work/maker/libvormex.so" VORMEX_CAPTURE="$at.capture" views "$at.captured"
  # Simulated, or the maker's library answering through the replacement:
  # --version says which.
  if [ "$n" -eq 1 ]; then
    "$build/raidctl" --version | grep -q "^RAID library: SIMULATED machine (the replacement RAID library "
    VORMEX_FORWARD="$work/maker/libvormex.so" "$build/raidctl" --version >"$at.version"
    grep -q "^RAID library: driver" "$at.version" || { cat "$at.version" >&2; exit 1; }
  fi
  same "$at.direct.calls" "$at.captured.calls" "$machine: forwarding changed the answers"
  same "$at.direct.show" "$at.captured.show" "$machine: forwarding changed raidctl show"
  "$build/bin/vormexctl" import "$at.capture" >"$at.machine.json" 2>"$at.import.err" || {
    cat "$at.import.err" >&2
    exit 1
  }
  # The replay, captured in turn: every record the library answers must be
  # the captured one, byte for byte.
  VORMEX_MACHINE="$at.machine.json" VORMEX_FORWARD="$work/maker/libvormex.so" VORMEX_CAPTURE="$at.recapture" \
    views "$at.replayed"
  same "$at.captured.calls" "$at.replayed.calls" "$machine: the replay answers the peer classes differently"
  same "$at.captured.show" "$at.replayed.show" "$machine: the replay answers raidctl show differently"
  records "$at.capture" >"$at.capture.records"
  records "$at.recapture" >"$at.recapture.records"
  same "$at.capture.records" "$at.recapture.records" "$machine: the replay answers other records"
  VORMEX_MACHINE="$at.machine.json" show "$at.plain.show"
  same "$at.captured.show" "$at.plain.show" "$machine: the replay answers raidctl show differently unforwarded"
  # A redacted capture still imports, and leaves no serial number behind.
  "$build/bin/vormexctl" capture-redact "$at.capture" >"$at.redacted" 2>/dev/null
  "$build/bin/vormexctl" import "$at.redacted" >"$at.redacted.json" 2>/dev/null
  VORMEX_MACHINE="$at.redacted.json" "$build/raidctl" show --json >"$at.redacted.show" 2>&1 || true
  for serial in $(grep -o '"serialNumber": *"[^"]*"' "$at.captured.show" | sed 's/.*: *"//; s/"$//' | sort -u); do
    if grep -F -q "\"$serial\"" "$at.redacted.show"; then
      echo "capture_replay: $machine: serial number $serial survived the redaction" >&2
      exit 1
    fi
  done
  echo "capture_replay: ${machine}: $(wc -l <"$at.capture") capture lines replayed alike"
done

# In order: raidctl status captured before and after a drive fails (the
# maker's library stood in for by a copy of this one on a state file),
# replayed with VORMEX_REPLAY, prints each run's output as it was; an
# import keeps the last answer of each query only.
status_of() {
  local status=0
  JAVA_TOOL_OPTIONS=-Xcheck:jni "$build/raidctl" status >"$1" 2>&1 || status=$?
  quiet "$1"
  echo "exit status $status" >>"$1"
}
unset VORMEX_MACHINE
inorder="$work/inorder"
VORMEX_STATE="$inorder.state" "$build/bin/vormexctl" reset >/dev/null
VORMEX_STATE="$inorder.state" VORMEX_FORWARD="$work/maker/libvormex.so" VORMEX_CAPTURE="$inorder.capture" \
  status_of "$inorder.before"
VORMEX_STATE="$inorder.state" "$build/bin/vormexctl" fail-drive 0 3 >/dev/null
VORMEX_STATE="$inorder.state" VORMEX_FORWARD="$work/maker/libvormex.so" VORMEX_CAPTURE="$inorder.capture" \
  status_of "$inorder.after"
if cmp -s "$inorder.before" "$inorder.after"; then
  echo "capture_replay: raidctl status did not change when drive 3 failed" >&2
  exit 1
fi
grep -q "physical drive 3: failed" "$inorder.after"
VORMEX_REPLAY="$inorder.capture" status_of "$inorder.replayed1"
VORMEX_REPLAY="$inorder.capture" VORMEX_REPLAY_PROCESS=2 status_of "$inorder.replayed2"
same "$inorder.before" "$inorder.replayed1" "the replay in order of the first raidctl status"
same "$inorder.after" "$inorder.replayed2" "the replay in order of the second raidctl status"
# A third run makes calls the capture's first process did not: each fails,
# said with the capture's name and the call's number.
VORMEX_REPLAY="$inorder.capture" "$build/raidctl" show >/dev/null 2>"$inorder.show.err" || true
grep -q "^vormex: VORMEX_REPLAY: $inorder.capture: call [0-9]* (line [0-9]*): expected i2_" "$inorder.show.err" || {
  cat "$inorder.show.err" >&2
  exit 1
}
echo "capture_replay: raidctl status before and after a drive failed replayed in order"

# What vormexctl says of captures it cannot use whole: a capture without a
# session's start is refused, lines that are no capture lines are skipped
# with their reason, and the rest still imports.
: >"$work/empty"
if "$build/bin/vormexctl" import "$work/empty" >/dev/null 2>"$work/empty.err"; then
  echo "capture_replay: an empty capture was imported" >&2
  exit 1
fi
grep -q "holds no answer of i2_getNumberOfHBA" "$work/empty.err"
{ cat "$work/1.capture"; echo 'not a capture line'; echo '{"function":"i2_getBatteryInfo","status":0,"out":{"record":"zz"}}'; } \
  >"$work/hostile"
"$build/bin/vormexctl" import "$work/hostile" >"$work/hostile.json" 2>"$work/hostile.err"
grep -q "not a JSON object; skipped" "$work/hostile.err"
grep -q "out.record is not hex; skipped" "$work/hostile.err"
cmp -s "$work/hostile.json" "$work/1.machine.json"
echo "capture_replay: unusable captures and lines refused with their reasons"
