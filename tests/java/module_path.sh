#!/usr/bin/env bash
# kelvora-raid.jar as a module: the typed sample, made a module of its own
# that requires com.kelvora.raid, compiles and runs on the module path (JNI
# checks on, the bridge of the build); the module's version is the jar's
# (a bridge of another release would be refused); and its internal package
# is closed: code importing it does not compile, and code compiled with
# --add-exports fails when run without it.
#   tests/java/module_path.sh JAVA JAVAC JAR LIBRARY_DIR SAMPLE.java
set -euo pipefail
java="$1"
javac="$2"
jar="$3"
lib="$4"
sample="$5"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "module_path: $*" >&2; exit 1; }

# The sample as a module.
mkdir -p "$work/sample/src/sample" "$work/sample/classes"
cp "$sample" "$work/sample/src/sample/"
printf 'module sample {\n    requires com.kelvora.raid;\n}\n' >"$work/sample/src/module-info.java"
"$javac" --release 17 -Xlint:all -Werror --module-path "$jar" -d "$work/sample/classes" \
  "$work/sample/src/module-info.java" "$work/sample/src/sample/$(basename "$sample")"
env -u VORMEX_MACHINE -u VORMEX_STATE -u VORMEX_CLOCK \
  "$java" -Xcheck:jni -XX:+DisplayVMOutputToStderr "-Dcom.kelvora.raid.library.path=$lib" \
  --module-path "$jar:$work/sample/classes" --module sample/sample.TypedSample >"$work/run.log" 2>&1 \
  || { cat "$work/run.log"; fail "the sample failed on the module path"; }
cat "$work/run.log"
if grep -q -e "WARNING" -e "Exception" "$work/run.log" || ! grep -q "^controller 0: " "$work/run.log"; then
  fail "the sample did not list controller 0 cleanly"
fi

# What the module says of itself.
"$java" --module-path "$jar" --describe-module com.kelvora.raid >"$work/describe.txt"
cat "$work/describe.txt"
grep -qx "exports com.kelvora.raid" "$work/describe.txt" || fail "com.kelvora.raid is not exported"
grep -qx "exports com.kelvora.raid.api" "$work/describe.txt" || fail "com.kelvora.raid.api is not exported"
grep -q "^exports com.kelvora.raid.internal" "$work/describe.txt" && fail "the internal package is exported"
grep -qx "contains com.kelvora.raid.internal" "$work/describe.txt" || fail "the internal package is missing"
# Nothing but java.base is required.
if grep "^requires" "$work/describe.txt" | grep -qv "^requires java.base mandated$"; then
  fail "the module requires more than java.base"
fi

# The version a named module's classes report, from the jar's manifest.
mkdir -p "$work/probe/src/probe" "$work/probe/classes"
cat >"$work/probe/src/probe/Probe.java" <<'JAVA'
package probe;

public final class Probe {
    public static void main(String[] args) {
        System.out.println("version " + com.kelvora.raid.Host.version());
        System.out.println("named " + com.kelvora.raid.Host.class.getModule().isNamed());
    }
}
JAVA
printf 'module probe {\n    requires com.kelvora.raid;\n}\n' >"$work/probe/src/module-info.java"
"$javac" --release 17 --module-path "$jar" -d "$work/probe/classes" \
  "$work/probe/src/module-info.java" "$work/probe/src/probe/Probe.java"
"$java" --module-path "$jar:$work/probe/classes" --module probe/probe.Probe >"$work/probe.log"
cat "$work/probe.log"
expected="$(unzip -p "$jar" META-INF/MANIFEST.MF | tr -d '\r' | sed -n 's/^Implementation-Version: //p')"
[ -n "$expected" ] || fail "the jar's manifest has no Implementation-Version"
grep -qx "version $expected" "$work/probe.log" || fail "Host.version() on the module path is not $expected"
grep -qx "named true" "$work/probe.log" || fail "the probe did not run the classes as a named module"

# The internal package: not visible to a module's code ...
mkdir -p "$work/peek/src/peek" "$work/peek/classes"
cat >"$work/peek/src/peek/Peek.java" <<'JAVA'
package peek;

import com.kelvora.raid.internal.Snapshots;

public final class Peek {
    public static void main(String[] args) {
        System.out.println(Snapshots.battery(new byte[0]));
    }
}
JAVA
printf 'module peek {\n    requires com.kelvora.raid;\n}\n' >"$work/peek/src/module-info.java"
if "$javac" --release 17 --module-path "$jar" -d "$work/peek/classes" \
    "$work/peek/src/module-info.java" "$work/peek/src/peek/Peek.java" >"$work/peek.log" 2>&1; then
  fail "code importing com.kelvora.raid.internal compiled"
fi
cat "$work/peek.log"
grep -q "package com.kelvora.raid.internal is declared in module com.kelvora.raid, which does not export it" \
  "$work/peek.log" || fail "javac refused the import for another reason"
# ... nor to the class path's, once the jar is a module.
if "$javac" --release 17 --module-path "$jar" --add-modules com.kelvora.raid -d "$work/peek/classes" \
    "$work/peek/src/peek/Peek.java" >"$work/peek-unnamed.log" 2>&1; then
  fail "class path code importing com.kelvora.raid.internal compiled"
fi
cat "$work/peek-unnamed.log"
grep -q "package com.kelvora.raid.internal is declared in module com.kelvora.raid, which does not export it" \
  "$work/peek-unnamed.log" || fail "javac refused the class path's import for another reason"

# ... and compiled with --add-exports, the access fails when run without it.
"$javac" --release 17 --module-path "$jar" --add-exports com.kelvora.raid/com.kelvora.raid.internal=peek \
  -d "$work/peek/classes" "$work/peek/src/module-info.java" "$work/peek/src/peek/Peek.java"
if "$java" --module-path "$jar:$work/peek/classes" --module peek/peek.Peek >"$work/peek-run.log" 2>&1; then
  fail "the internal package was reached at run time"
fi
cat "$work/peek-run.log"
grep -q "java.lang.IllegalAccessError: .*module com.kelvora.raid does not export com.kelvora.raid.internal to module peek" \
  "$work/peek-run.log" || fail "the run failed for another reason than the closed package"
echo "module_path: the module runs the sample and keeps its internal package closed"
