#!/usr/bin/env bash
# A jar and a bridge of different releases: Host.requireBridge() (and so the
# typed API's RaidSystem.open()) refuses the bridge, naming both versions;
# the jar of the bridge's own release takes it.
#   tests/version_mismatch.sh BUILD_DIR VERSION JAVA
set -euo pipefail
build="$(cd "$1" && pwd)"
version="$2"
java="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat >"$work/Check.java" <<'JAVA'
public class Check {
    public static void main(String[] args) {
        try {
            com.kelvora.raid.Host.requireBridge();
            System.out.println("bridge " + com.kelvora.raid.Host.bridgeVersion() + " taken");
        } catch (UnsatisfiedLinkError e) {
            System.out.println(e.getMessage());
        }
    }
}
JAVA
jar="$(readlink -f "$build/java/kelvora-raid.jar")"
cp "$jar" "$work/other.jar"
printf 'Implementation-Version: 0.0.1\n' >"$work/manifest"
jar --update --file "$work/other.jar" --manifest "$work/manifest" 2>/dev/null
javac --release 17 -d "$work" -cp "$jar" "$work/Check.java"
run() { "$java" -Xcheck:jni "-Dcom.kelvora.raid.library.path=$build/lib" -cp "$1:$work" Check; }
same="$(run "$jar")"
other="$(run "$work/other.jar")"
echo "same release: $same"
echo "other release: $other"
[ "$same" = "bridge $version taken" ]
expected="the RAID bridge libraidbridge.so loaded from $build/lib (com.kelvora.raid.library.path) is version $version, but these classes (kelvora-raid.jar) are version 0.0.1: install the jar and the bridge of one release"
[ "$other" = "$expected" ] || { echo "version_mismatch.sh: expected: $expected" >&2; exit 1; }
