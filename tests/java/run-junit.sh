#!/bin/sh
# Runs one JUnit console launcher command (all arguments) and fails when
# JUnit fails - a failing test, or no test at all - or when the JVM's JNI
# checks (-Xcheck:jni) complained anywhere in the output. Serves any Java
# program run with -Xcheck:jni (the sample program too).
log=$(mktemp "${TMPDIR:-/tmp}/run-junit.XXXXXX") || exit 1
trap 'rm -f "$log"' EXIT

"$@" >"$log" 2>&1
status=$?
cat "$log"

if [ "$status" -ne 0 ]; then
  echo "run-junit: JUnit exited with status $status" >&2
fi
for pattern in "WARNING in native method" "WARNING: JNI local refs" "FATAL ERROR in native method"; do
  if grep -F -q -e "$pattern" "$log"; then
    echo "run-junit: the JNI checks reported \"$pattern\"" >&2
    [ "$status" -ne 0 ] || status=1
  fi
done
exit "$status"
